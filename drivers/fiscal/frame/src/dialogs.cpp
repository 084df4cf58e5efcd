#include "kx/fiscal/dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "kx/fiscal/driver.h"
#include "kx/platform/messages.h"

namespace kx::fiscal {
namespace {

using namespace kx::platform;

constexpr std::int32_t kPortsInCombo = 8;

// A register typed in an edit, or -1 when it is no number in [low, high].
std::int32_t registerIn(DialogWindow& dialog, std::int32_t id, std::int32_t low,
                        std::int32_t high) {
  const std::string text = dialog.text(id);
  if (text.empty() || text.size() > 2) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  const std::int32_t value = std::atoi(text.c_str());
  return value >= low && value <= high ? value : -1;
}

constexpr DialogControl kReceiptsControls[] = {
    {101, ControlKind::kRadioButton, "&Não Imprimir Comprovantes", 10, 8, 160, 10,
     kCtlGroup | kCtlTabStop},
    {102, ControlKind::kRadioButton, "Vinculado a Leitura &X", 10, 20, 160, 10, 0},
    {103, ControlKind::kRadioButton, "Abrir Cupom Não &Vinculado", 10, 32, 160, 10, 0},
    {201, ControlKind::kGroupBox, " Registradores ", 10, 46, 170, 44, kCtlGroup},
    {202, ControlKind::kStatic, "Código do &Título:", 18, 60, 110, 8, 0},
    {203, ControlKind::kEdit, nullptr, 140, 58, 24, 12, kCtlNumber | kCtlTabStop},
    {204, ControlKind::kStatic, "Código da &Modalidade:", 18, 74, 110, 8, 0},
    {205, ControlKind::kEdit, nullptr, 140, 72, 24, 12, kCtlNumber | kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 40, 98, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 100, 98, 50, 14, kCtlTabStop},
};

constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};

}  // namespace

const DialogTemplate kReceiptsTemplate = {
    11, "Comprovantes Não Fiscais", 190, 118, kReceiptsControls, std::size(kReceiptsControls)};

const DialogTemplate kInfoTemplate = {
    5, "Informações da Impressora", 250, 180, kInfoControls, std::size(kInfoControls)};

void ConfigDialog::onInit(DialogWindow& dialog) {
  // The dialog shows what is stored, not what was edited and cancelled.
  if (driver_.description().configRereadsSettings) driver_.readSettings();
  FillPortCombo(dialog, kPortCombo, driver_.portSettings());
  driver_.configInit(dialog);
}

void ConfigDialog::onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (id == kIdOk) {
    driver_.portFromDialog(dialog);
    driver_.configReadBack(dialog);
    driver_.writeSettings();
    dialog.end(1);
    return;
  }
  if (id == kIdCancel) {
    driver_.readSettings();
    dialog.end(0);
    return;
  }
  if (id == kAboutButton) {
    AboutDlgProc about;
    dialog.runChild(driver_.aboutTemplate(), about);
    return;
  }
  if (id == driver_.description().searchButton && notification == kNotifyClicked) {
    // The search starts from the port the operator has chosen.
    driver_.settingsFromDialog(dialog);
    if (driver_.PortSearch(dialog)) FillPortCombo(dialog, kPortCombo, driver_.portSettings());
    return;
  }
  driver_.configCommand(dialog, id, notification);
}

void ConfigDialog::trace(const char* line) noexcept { driver_.trace(line); }

void AboutDlgProc::onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) {
  if (id == kIdOk) dialog.end(1);
}

void ReceiptsDlgProc::onInit(DialogWindow& dialog) {
  const std::int32_t kind = settings_.kind >= 0 && settings_.kind <= 2 ? settings_.kind : 0;
  dialog.checkRadio(101, 103, 101 + kind);
  char number[16];
  std::snprintf(number, sizeof number, "%d", settings_.title);
  dialog.setText(203, number);
  std::snprintf(number, sizeof number, "%d", settings_.modality);
  dialog.setText(205, number);
  dialog.limitText(203, 2);
  dialog.limitText(205, 2);
  // The handler of 101 sets the registers' state from the radio buttons.
  dialog.postCommand(101);
}

void ReceiptsDlgProc::onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) {
  switch (id) {
    case 101:
    case 102:
    case 103:
      dialog.enableRange(201, 205, dialog.isChecked(103));
      return;
    case kIdOk: {
      std::int32_t kind = 0;
      for (std::int32_t button = 101; button <= 103; ++button) {
        if (dialog.isChecked(button)) {
          kind = button - 101;
          break;
        }
      }
      settings_.kind = kind;
      const std::int32_t title = registerIn(dialog, 203, settings_.titleMin, settings_.titleMax);
      if (title >= 0) settings_.title = title;
      const std::int32_t modality =
          registerIn(dialog, 205, settings_.modalityMin, settings_.modalityMax);
      if (modality >= 0) settings_.modality = modality;
      dialog.end(1);
      return;
    }
    case kIdCancel:
      dialog.end(0);
      return;
    default:
      return;
  }
}

void FillPortCombo(DialogWindow& dialog, std::int32_t id, const std::string& settings) {
  dialog.clearItems(id);
  char name[8];
  for (std::int32_t n = 1; n <= kPortsInCombo; ++n) {
    std::snprintf(name, sizeof name, "COM%d", static_cast<int>(n));
    dialog.addItem(id, name);
  }
  const std::int32_t port = portNumber(settings);
  dialog.select(id, port >= 1 && port <= kPortsInCombo ? port - 1 : -1);
}

void AddInfoLine(DialogWindow& dialog, std::int32_t listId, const char* label, const char* value) {
  char line[512];
  std::snprintf(line, sizeof line, "%30s\t%s", label != nullptr ? label : "",
                value != nullptr ? value : "");
  dialog.addItem(listId, line);
}

}  // namespace kx::fiscal

namespace kx::fiscal {

bool PumpDialogMessages(kx::platform::ModelessDialog* dialog) {
  if (dialog != nullptr) dialog->pump();
  kx::platform::Message message;
  while (kx::platform::peekMessage(&message, true)) {
    if (message.message == kx::platform::kWmQuit) {
      kx::platform::postQuitMessage(static_cast<int>(message.wParam));
      return true;
    }
    kx::platform::dispatchMessage(message);
  }
  return false;
}

}  // namespace kx::fiscal
