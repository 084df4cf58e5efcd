/*
 * Drives the updater's window: it connects the update engine to the view, picks the automatic or
 * manual mode and turns keys into actions. The constructor repairs an interrupted update and reads
 * the version file; afterShow then tells the caller whether to start the automatic run, wait for
 * the menu or end. In manual mode, key dispatches the menu choices, and after a check it holds
 * back further keys until Enter or Esc. Errors thrown by the engine during construction, the
 * automatic run or a check are shown in a box and go no further.
 */
#include "kx/upgrader/updater_screen.h"

#include <cstdio>

#include "kx/platform/file.h"
#include "kx/upgrader/folders.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

// The remainder keeps the text within two digits, so 5 gives "05" and 123 gives "23".
std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

// Enter or 1 accepts and Esc or 0 declines. Another key gives nullopt, which callers must keep
// apart from false.
std::optional<bool> versionDialogAnswer(UpdaterKey key) {
  switch (key) {
    case UpdaterKey::kEnter:
    case UpdaterKey::kOne:
      return true;
    case UpdaterKey::kEscape:
    case UpdaterKey::kZero:
      return false;
    default:
      return std::nullopt;
  }
}

UpdaterScreen::UpdaterScreen(UpdaterView& view, const std::string& folder,
                             const std::vector<std::string>& arguments)
    : view_(view) {
  try {
    atualiza_ = std::make_unique<Atualiza>(folder);
    // The callbacks hold this, so the screen must stay at one address for as long as the engine
    // may call them. They are set before the recovery so that its messages reach the view.
    atualiza_->setLog([this](const std::string& line) { log(line); });
    atualiza_->setStatus([this](const std::string& text) { status(text); });
    atualiza_->setErrorBox([this](const std::string& text) { view_.errorBox(text); });
    // An update cut short is put back before anything else runs.
    atualiza_->recoverInterruptedUpdate();
    status("");
    // Arguments go by position: the first names the version file, and "-manual" counts only as the
    // second.
    atualiza_->readVersionFile(arguments.empty() ? std::string() : arguments[0]);
    status("");
    view_.setCurrentVersion(atualiza_->versionFile().descricao);
    const std::string logFolder = atualiza_->folder() + "logerros";
    // Until this point logFile_ is empty and lines go to the view alone. If the folder cannot be
    // made, that remains so.
    if (makeFolders(logFolder)) logFile_ = logFolder + "\\upgrader.log";
    if (!atualiza_->valid()) view_.errorBox("Tipo de atualização não identificada!");
    manual_ = arguments.size() > 1 && arguments[1] == "-manual";
  } catch (const std::exception& e) {
    view_.errorBox(std::string("Erro UPGRADER32\r\n") + e.what());
    if (atualiza_) atualiza_->reset();
    failed_ = true;
  }
}

UpdaterScreen::~UpdaterScreen() = default;

// Manual mode wins even without a valid version file, since the menu can still be shown. The null
// check covers a constructor that failed before the engine was made.
UpdaterScreen::AfterShow UpdaterScreen::afterShow() const {
  if (manual_) return AfterShow::kNothing;
  return atualiza_ && atualiza_->valid() ? AfterShow::kAutomaticRun : AfterShow::kEnd;
}

void UpdaterScreen::log(const std::string& line) {
  view_.appendLog(line);
  if (!logFile_.empty()) {
    // Opened and closed for each line, so no handle is held between lines. A log that cannot be
    // opened is passed over, because logging must not stop an update.
    const kp::FileHandle h =
        kp::openFile(logFile_.c_str(), kp::kAccessAppend, kp::kShareRead | kp::kShareWrite,
                     kp::Disposition::kOpenAlways);
    if (h != kp::kInvalidFile) {
      const std::string text = line + "\r\n";
      std::uint32_t done = 0;
      kp::writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), &done);
      kp::closeFile(h);
    }
  }
  // The window stays alive through long steps.
  view_.keepAlive();
}

void UpdaterScreen::status(const std::string& text) { view_.setStatus(text); }

void UpdaterScreen::processingView() {
  status("");
  view_.showProcessing();
}

void UpdaterScreen::showMenu() {
  waiting_ = false;
  view_.showMenu();
}

// For use when afterShow has asked for it, since the engine is used here without a null check. An
// error is shown and the command is still started, so a failed update does not keep the program
// from running.
void UpdaterScreen::automaticRun() {
  processingView();
  try {
    if (atualiza_->findPackage() == 1) {
      view_.warningBox("Atualização solicitada!");
      atualiza_->runUpdate();
    } else {
      view_.warningBox("Nenhuma atualização necessária no momento!");
    }
  } catch (const std::exception& e) {
    view_.errorBox(e.what());
  }
  view_.end();
  atualiza_->startCommand();
}

// Builds the text for the confirmation, with a date such as "17/12/2026 10:30", followed by the
// package's description lines.
std::string UpdaterScreen::versionText(const ArquivoKxp& package) {
  const auto& d = package.date;
  std::string text = "Versão:      " + package.idVersao.text() + "\n" +
                     "Data e hora: " + twoDigits(d.day) + "/" + twoDigits(d.month) + "/" +
                     std::to_string(d.year) + " " + twoDigits(d.hour) + ":" + twoDigits(d.minute) +
                     "\n\n";
  for (const std::string& line : package.descricao) text += line + "\n";
  return text;
}

void UpdaterScreen::verificar() {
  // Without a version file there is nothing to check against: install nothing.
  if (!atualiza_->valid()) {
    view_.errorBox("Tipo de atualização não identificada!");
    return;
  }
  processingView();
  try {
    if (atualiza_->findPackage() == 1) {
      if (view_.confirmVersion(versionText(atualiza_->package()),
                               "Tecle ENTER para atualizar ou ESC para cancelar")) {
        log("Atualização solicitada!");
        atualiza_->runUpdate();
        log("Processo finalizado. Tecle ENTER!");
      } else {
        log("Processo Cancelado pelo operador. Tecle ENTER!");
      }
    } else {
      view_.warningBox("Nenhuma atualização necessária no momento!");
    }
  } catch (const std::exception& e) {
    view_.errorBox(e.what());
  }
  // Enter or Esc brings the menu back.
  enterPressed_ = escPressed_ = false;
  // Set after an error or a refusal too, so that the log can be read. The early return above skips
  // it and leaves the menu usable.
  waiting_ = true;
}

void UpdaterScreen::restaurar() {
  view_.warningBox("Restauração de versão não disponível no momento!");
}

void UpdaterScreen::finalizar() {
  if (atualiza_->valid()) atualiza_->startCommand();
  view_.end();
}

// Returns true when the key was used up. While waiting that holds for each key, so a 1 typed over
// the result does not start a second check.
bool UpdaterScreen::key(UpdaterKey key) {
  if (key == UpdaterKey::kEnter) enterPressed_ = true;
  if (key == UpdaterKey::kEscape) escPressed_ = true;
  if (waiting_) {
    if (enterPressed_ || escPressed_) showMenu();
    return true;
  }
  if (view_.menuShowing()) {
    switch (key) {
      case UpdaterKey::kEscape:
        finalizar();
        return true;
      case UpdaterKey::kOne:
        verificar();
        return true;
      case UpdaterKey::kTwo:
        restaurar();
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace kx::upgrader
