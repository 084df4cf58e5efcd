// The configuration dialog: every serial field, the two protocol boxes
// (ticking one clears the other) and "Padrão", which puts back the
// settings the chosen protocol starts from.
#include <array>

#include "kx/peripherals/port_dialog.h"
#include "scale9094.h"

namespace kx::scale9094 {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

enum : std::int32_t { kIgnoraCheck = 140, kStxCheck = 141, kDefaultsButton = 150 };

constexpr auto kControls = [] {
  std::array<DialogControl, std::size(kLineControls) + 5> all{};
  std::size_t i = 0;
  for (const DialogControl& c : kLineControls) all[i++] = c;
  all[i++] = {
      kIgnoraCheck, ControlKind::kCheckBox, "&Ignorar caracteres de controle", 130, 10, 130, 10,
      kCtlTabStop};
  all[i++] = {kStxCheck,  ControlKind::kCheckBox, "Protocolo &STX PPPPP ETX", 130, 24, 130, 10,
              kCtlTabStop};
  all[i++] = {kDefaultsButton,        ControlKind::kButton, "P&adrão", 130, 70, 50, 14,
              kCtlGroup | kCtlTabStop};
  all[i++] = {kIdOk, ControlKind::kDefaultButton, "OK", 60, 92, 50, 14, kCtlGroup | kCtlTabStop};
  all[i++] = {kIdCancel, ControlKind::kButton, "Cancelar", 120, 92, 50, 14, kCtlTabStop};
  return all;
}();
const DialogTemplate kConfigTemplate = {1,   "Balança Toledo", 270,
                                        112, kControls.data(), kControls.size()};

class ConfigDialog final : public DialogHandler {
 public:
  explicit ConfigDialog(Scale9094& driver) : driver_(driver), working_(driver.settings()) {}

  void onInit(DialogWindow& d) override {
    if (working_.usaStx) working_.ignoraProtocolo = false;
    refill(d);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    if (id == kIdOk) {
      working_.commString = portFieldsText(d, working_.commString, true);
      working_.ignoraProtocolo = d.isChecked(kIgnoraCheck);
      working_.usaStx = d.isChecked(kStxCheck);
      driver_.settings() = working_;
      driver_.writeSettings();
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    } else if (id == kDataBitsCombo && notification == kNotifySelChange) {
      dataBitsChanged(d);
    } else if (id == kIgnoraCheck && d.isChecked(kIgnoraCheck)) {
      d.setChecked(kStxCheck, false);
    } else if (id == kStxCheck && d.isChecked(kStxCheck)) {
      d.setChecked(kIgnoraCheck, false);
    } else if (id == kDefaultsButton) {
      working_.usaStx = d.isChecked(kStxCheck);
      working_.commString = working_.usaStx ? kStxCommString : kDefaultCommString;
      working_.ignoraProtocolo = false;
      refill(d);
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  void refill(DialogWindow& d) {
    fillPortFields(d, working_.commString, kAllBauds, true);
    d.setChecked(kIgnoraCheck, working_.ignoraProtocolo);
    d.setChecked(kStxCheck, working_.usaStx);
  }

  Scale9094& driver_;
  Settings working_;
};

}  // namespace

std::int32_t Scale9094::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  readSettings();
  ConfigDialog dialog(*this);
  return runDialog(kConfigTemplate, dialog, module::ownerWindow(parentWindow)) == 1 ? 1 : 0;
}

}  // namespace kx::scale9094
