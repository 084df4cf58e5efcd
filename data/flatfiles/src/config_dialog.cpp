#include "config_dialog.h"

namespace kx::data {
namespace {

namespace kp = kx::platform;

constexpr kp::DialogControl kControls[] = {
    {kIdSemCodigoInterno, kp::ControlKind::kCheckBox, "&Não Utilizar Código Interno", 10, 10, 160,
     12, kp::kCtlTabStop | kp::kCtlGroup},
    {kIdVericarPlu, kp::ControlKind::kCheckBox, "&Verificar Carga No Arquivo de PLU", 10, 26, 160,
     12, kp::kCtlTabStop},
    {kIdUsarTPA, kp::ControlKind::kCheckBox, "Usar &TPA Estendida", 10, 42, 160, 12,
     kp::kCtlTabStop},
    {kp::kIdOk, kp::ControlKind::kDefaultButton, "Ok", 65, 62, 50, 14,
     kp::kCtlTabStop | kp::kCtlGroup},
};

constexpr kp::DialogTemplate kTemplate = {
    1, "Dados do Terminal", 180, 84, kControls, sizeof kControls / sizeof kControls[0]};

class ConfigDialog final : public kp::DialogHandler {
 public:
  explicit ConfigDialog(FlatFilesSettings& settings) : settings_(settings) {}

  void onInit(kp::DialogWindow& dialog) override {
    dialog.setChecked(kIdSemCodigoInterno, settings_.semCodigoInterno);
    dialog.setChecked(kIdVericarPlu, settings_.vericarPlu);
    dialog.setChecked(kIdUsarTPA, settings_.usarTPA);
  }

  void onCommand(kp::DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kp::kIdOk) {
      settings_.semCodigoInterno = dialog.isChecked(kIdSemCodigoInterno);
      settings_.vericarPlu = dialog.isChecked(kIdVericarPlu);
      settings_.usarTPA = dialog.isChecked(kIdUsarTPA);
      settings_.save();
      dialog.end(1);
    } else if (id == kp::kIdCancel) {
      // No cancel button: Escape or the close box leave the settings alone.
      dialog.end(0);
    }
  }

 private:
  FlatFilesSettings& settings_;
};

}  // namespace

std::intptr_t runConfigDialog(FlatFilesSettings& settings, kp::WindowHandle parent) {
  ConfigDialog dialog(settings);
  return kp::runDialog(kTemplate, dialog, parent);
}

}  // namespace kx::data
