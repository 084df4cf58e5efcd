/*
 * Runs three dialogs over one shared ConvSettings object: a main one that switches the two
 * services on and off, and an option dialog for each service, opened from it. Each handler copies
 * settings into the controls at init and copies them back on Ok. The option dialogs change only
 * the settings in memory; the main dialog alone loads and saves, so their edits last only if the
 * main dialog is closed with Ok too.
 */
#include "config_dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace kx::data {
namespace {

namespace kp = kx::platform;

// Ids have to be unique only within one dialog, and the option dialogs reuse numbers of the main
// one: 103 is the e-Pharma check box there and the trace check box here. A handler must use the
// ids of its own template.
enum : std::int32_t {
  kIdVidaLink = 101,
  kIdEPharma = 103,
  kIdEPharmaOptions = 104,
  kIdVidaLinkOptions = 106,
  // The option dialogs.
  kIdAuthorizationFolder = 102,
  kIdTrace = 103,
  kIdTimeOut = 104,
  kIdCommand = 105,
  kIdFirstPath = 106,  // EPArquivoTX; VLDirIO
  kIdAnswerFile = 109,
};

constexpr kp::DialogControl kMainControls[] = {
    {kIdEPharma, kp::ControlKind::kCheckBox, "Acessar Módulo de &PBMS E-Pharma", 10, 10, 150, 12,
     kp::kCtlTabStop | kp::kCtlGroup},
    {kIdEPharmaOptions, kp::ControlKind::kButton, "Opções &E-Pharma", 165, 9, 70, 14,
     kp::kCtlTabStop},
    {kIdVidaLink, kp::ControlKind::kCheckBox, "Acessar Módulo de PBMS &VidaLink", 10, 30, 150, 12,
     kp::kCtlTabStop},
    {kIdVidaLinkOptions, kp::ControlKind::kButton, "&Opções VidaLink", 165, 29, 70, 14,
     kp::kCtlTabStop},
    {kp::kIdOk, kp::ControlKind::kDefaultButton, "Ok", 70, 52, 50, 14,
     kp::kCtlTabStop | kp::kCtlGroup},
    {kp::kIdCancel, kp::ControlKind::kButton, "Cancelar", 125, 52, 50, 14, kp::kCtlTabStop},
};
// The control count is computed from the array, so a row added above needs no second edit here.
constexpr kp::DialogTemplate kMain = {
    1, "Convênio Padrão", 245, 74, kMainControls, sizeof kMainControls / sizeof kMainControls[0]};

// Labels carry id 0, because no handler reads or sets them.
constexpr kp::DialogControl kEPharmaControls[] = {
    {0, kp::ControlKind::kStatic, "Arquivo de envio:", 10, 10, 80, 10, 0},
    {kIdFirstPath, kp::ControlKind::kEdit, nullptr, 95, 8, 150, 12,
     kp::kCtlTabStop | kp::kCtlGroup},
    {0, kp::ControlKind::kStatic, "Arquivo de resposta:", 10, 26, 80, 10, 0},
    {kIdAnswerFile, kp::ControlKind::kEdit, nullptr, 95, 24, 150, 12, kp::kCtlTabStop},
    {0, kp::ControlKind::kStatic, "Diretório de autorização:", 10, 42, 80, 10, 0},
    {kIdAuthorizationFolder, kp::ControlKind::kEdit, nullptr, 95, 40, 150, 12, kp::kCtlTabStop},
    {0, kp::ControlKind::kStatic, "Comando de ativação:", 10, 58, 80, 10, 0},
    {kIdCommand, kp::ControlKind::kEdit, nullptr, 95, 56, 150, 12, kp::kCtlTabStop},
    {0, kp::ControlKind::kStatic, "Tempo de espera (s):", 10, 74, 80, 10, 0},
    {kIdTimeOut, kp::ControlKind::kEdit, nullptr, 95, 72, 40, 12, kp::kCtlTabStop | kp::kCtlNumber},
    {kIdTrace, kp::ControlKind::kCheckBox, "Gerar &Trace", 150, 73, 80, 12, kp::kCtlTabStop},
    {kp::kIdOk, kp::ControlKind::kDefaultButton, "Ok", 75, 94, 50, 14,
     kp::kCtlTabStop | kp::kCtlGroup},
    {kp::kIdCancel, kp::ControlKind::kButton, "Cancelar", 130, 94, 50, 14, kp::kCtlTabStop},
};
constexpr kp::DialogTemplate kEPharma = {
    3,   "Opções E-Pharma", 255,
    116, kEPharmaControls,  sizeof kEPharmaControls / sizeof kEPharmaControls[0]};

constexpr kp::DialogControl kVidaLinkControls[] = {
    {0, kp::ControlKind::kStatic, "Diretório de troca:", 10, 10, 80, 10, 0},
    {kIdFirstPath, kp::ControlKind::kEdit, nullptr, 95, 8, 150, 12,
     kp::kCtlTabStop | kp::kCtlGroup},
    {0, kp::ControlKind::kStatic, "Tempo de espera (s):", 10, 26, 80, 10, 0},
    {kIdTimeOut, kp::ControlKind::kEdit, nullptr, 95, 24, 40, 12, kp::kCtlTabStop | kp::kCtlNumber},
    {kIdTrace, kp::ControlKind::kCheckBox, "Gerar &Trace", 150, 25, 80, 12, kp::kCtlTabStop},
    {kp::kIdOk, kp::ControlKind::kDefaultButton, "Ok", 75, 46, 50, 14,
     kp::kCtlTabStop | kp::kCtlGroup},
    {kp::kIdCancel, kp::ControlKind::kButton, "Cancelar", 130, 46, 50, 14, kp::kCtlTabStop},
};
constexpr kp::DialogTemplate kVidaLink = {
    4,  "Opções VidaLink", 255,
    68, kVidaLinkControls, sizeof kVidaLinkControls / sizeof kVidaLinkControls[0]};

// Applied twice: as the typing limit of the edit controls in showPath, and as a cut in readPath
// when the text is taken back.
constexpr std::uint32_t kTextLimit = 127;

// Settings hold milliseconds while the dialog shows whole seconds: 30000 is shown as 30. The
// division drops any part of a second, so 1500 is shown as 1 and read back as 1000.
void showSeconds(kp::DialogWindow& dialog, std::uint32_t milliseconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(milliseconds / 1000));
  // Six typed digits keep the product in readSeconds within 32 bits: 999999 * 1000 is 999999000,
  // below 4294967295.
  dialog.limitText(kIdTimeOut, 6);
  dialog.setText(kIdTimeOut, text);
}

// An empty field converts to 0, as strtoul finds no digits; 45 gives 45000.
std::uint32_t readSeconds(kp::DialogWindow& dialog) {
  return static_cast<std::uint32_t>(std::strtoul(dialog.text(kIdTimeOut).c_str(), nullptr, 10)) *
         1000u;
}

void showPath(kp::DialogWindow& dialog, std::int32_t id, const std::string& text) {
  dialog.limitText(id, kTextLimit);
  dialog.setText(id, text.c_str());
}

std::string readPath(kp::DialogWindow& dialog, std::int32_t id) {
  return dialog.text(id).substr(0, kTextLimit);
}

// Holds the caller's settings by reference, so what Ok writes is at once in the object that the
// main dialog saves or reloads.
class EPharmaOptions final : public kp::DialogHandler {
 public:
  explicit EPharmaOptions(ConvSettings& settings) : settings_(settings) {}
  void onInit(kp::DialogWindow& dialog) override {
    showPath(dialog, kIdFirstPath, settings_.epArquivoTX);
    showPath(dialog, kIdAnswerFile, settings_.epArquivoRX);
    showPath(dialog, kIdAuthorizationFolder, settings_.epDirAutorizacao);
    showPath(dialog, kIdCommand, settings_.epComandoAtivacao);
    showSeconds(dialog, settings_.epTimeOut);
    dialog.setChecked(kIdTrace, settings_.epGerarTrace);
  }
  // Nothing is written to the settings before Ok, so Cancel has nothing to undo here.
  void onCommand(kp::DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kp::kIdOk) {
      settings_.epArquivoTX = readPath(dialog, kIdFirstPath);
      settings_.epArquivoRX = readPath(dialog, kIdAnswerFile);
      settings_.epDirAutorizacao = readPath(dialog, kIdAuthorizationFolder);
      settings_.epComandoAtivacao = readPath(dialog, kIdCommand);
      settings_.epTimeOut = readSeconds(dialog);
      settings_.epGerarTrace = dialog.isChecked(kIdTrace);
      dialog.end(1);
    } else if (id == kp::kIdCancel) {
      dialog.end(0);
    }
  }

 private:
  ConvSettings& settings_;
};

// Follows the same pattern as EPharmaOptions, with a folder, a waiting time and the trace switch
// only.
class VidaLinkOptions final : public kp::DialogHandler {
 public:
  explicit VidaLinkOptions(ConvSettings& settings) : settings_(settings) {}
  void onInit(kp::DialogWindow& dialog) override {
    showPath(dialog, kIdFirstPath, settings_.vlDirIO);
    showSeconds(dialog, settings_.vlTimeOut);
    dialog.setChecked(kIdTrace, settings_.vlGerarTrace);
  }
  void onCommand(kp::DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kp::kIdOk) {
      settings_.vlDirIO = readPath(dialog, kIdFirstPath);
      settings_.vlTimeOut = readSeconds(dialog);
      settings_.vlGerarTrace = dialog.isChecked(kIdTrace);
      dialog.end(1);
    } else if (id == kp::kIdCancel) {
      dialog.end(0);
    }
  }

 private:
  ConvSettings& settings_;
};

class MainDialog final : public kp::DialogHandler {
 public:
  explicit MainDialog(ConvSettings& settings) : settings_(settings) {}
  void onInit(kp::DialogWindow& dialog) override {
    // Starts from the stored settings, so the reload done on Cancel returns to the same starting
    // point.
    settings_.load();
    dialog.setChecked(kIdEPharma, settings_.usaEPharma);
    dialog.setChecked(kIdVidaLink, settings_.usaVidaLink);
    // Has to follow the two setChecked calls, since it reads the check boxes and not the settings.
    applyEnabling(dialog);
  }
  // The two service switches live only in their check boxes until Ok, while options accepted in a
  // child dialog are already in settings_. Both Ok and Cancel have to deal with these two kinds of
  // state.
  void onCommand(kp::DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    switch (id) {
      case kIdEPharma:
      case kIdVidaLink:
        applyEnabling(dialog);
        break;
      case kIdEPharmaOptions: {
        // The handler is a local passed by reference, so the child dialog must be over when
        // runChild returns. Its result is not needed: the settings already hold whatever was
        // accepted.
        EPharmaOptions options(settings_);
        dialog.runChild(kEPharma, options);
        break;
      }
      case kIdVidaLinkOptions: {
        VidaLinkOptions options(settings_);
        dialog.runChild(kVidaLink, options);
        break;
      }
      case kp::kIdOk:
        settings_.usaEPharma = dialog.isChecked(kIdEPharma);
        settings_.usaVidaLink = dialog.isChecked(kIdVidaLink);
        // One save covers the two switches and everything the option dialogs changed before.
        settings_.save();
        dialog.end(1);
        break;
      case kp::kIdCancel:
        // What the option dialogs changed is dropped with the rest.
        settings_.load();
        dialog.end(0);
        break;
      default:
        break;
    }
  }

 private:
  // An option button can be used only while its service is checked. Unchecking a service leaves
  // its options in settings_, so they are saved along and are there when it is switched on again.
  static void applyEnabling(kp::DialogWindow& dialog) {
    dialog.enable(kIdEPharmaOptions, dialog.isChecked(kIdEPharma));
    dialog.enable(kIdVidaLinkOptions, dialog.isChecked(kIdVidaLink));
  }
  ConvSettings& settings_;
};

}  // namespace

// The handler lives in this frame for the whole run of the dialog. MainDialog ends with 1 after
// saving and with 0 after reloading.
std::intptr_t runConfigDialog(ConvSettings& settings, kp::WindowHandle parent) {
  MainDialog dialog(settings);
  return kp::runDialog(kMain, dialog, parent);
}

}  // namespace kx::data
