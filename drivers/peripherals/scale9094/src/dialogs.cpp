// The configuration dialog: every serial field, the two protocol boxes
// (ticking one clears the other) and "Padrão", which puts back the
// settings the chosen protocol starts from.
#include <array>

#include "kx/peripherals/line_dialog.h"
#include "scale9094.h"

namespace kx::scale9094 {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

enum : std::int32_t { kIgnoraCheck = 140, kStxCheck = 141, kDefaultsButton = 150 };

constexpr auto kControls = lineDialogControls(std::array<DialogControl, 3>{{
    {kIgnoraCheck, ControlKind::kCheckBox, "&Ignorar caracteres de controle", 130, 10, 130, 10,
     kCtlTabStop},
    {kStxCheck, ControlKind::kCheckBox, "Protocolo &STX PPPPP ETX", 130, 24, 130, 10, kCtlTabStop},
    {kDefaultsButton, ControlKind::kButton, "P&adrão", 130, 70, 50, 14, kCtlGroup | kCtlTabStop},
}});
const DialogTemplate kConfigTemplate = {1,   "Balança Toledo", 270,
                                        112, kControls.data(), kControls.size()};

class ConfigDialog final : public LineDialog {
 public:
  // The working copy is taken here, so the driver's settings must be loaded before the dialog is
  // built.
  explicit ConfigDialog(Scale9094& driver)
      : LineDialog(driver, nullptr), driver_(driver), working_(driver.settings()) {}

  void onInit(DialogWindow& d) override {
    // Stored settings may have both protocols on. STX wins in mode(), so the dialog shows that one
    // alone.
    if (working_.usaStx) working_.ignoraProtocolo = false;
    refill(d);
  }

 private:
  void takeFields(DialogWindow& d) override {
    working_.commString = portFieldsText(d, working_.commString, true);
    working_.ignoraProtocolo = d.isChecked(kIgnoraCheck);
    working_.usaStx = d.isChecked(kStxCheck);
    // The fields go straight into the driver's settings, which mode() and the next opening of the
    // port read.
    driver_.settings() = working_;
  }
  void onOwnCommand(DialogWindow& d, std::int32_t id) override {
    // Just a tick clears the other box. Unticking leaves both off, which is the default SO ... CR
    // protocol.
    if (id == kIgnoraCheck && d.isChecked(kIgnoraCheck)) {
      d.setChecked(kStxCheck, false);
    } else if (id == kStxCheck && d.isChecked(kStxCheck)) {
      d.setChecked(kIgnoraCheck, false);
    } else if (id == kDefaultsButton) {
      // The box is read again because a click on it does not update working_. Ticked, the line
      // becomes COM1:2400,N,8,1; unticked, COM1:4800,E,7,2. The other protocol box is cleared
      // either way.
      working_.usaStx = d.isChecked(kStxCheck);
      working_.commString = working_.usaStx ? kStxCommString : kDefaultCommString;
      working_.ignoraProtocolo = false;
      refill(d);
    }
  }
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
  // Stored values are reloaded first, so the dialog starts from them and not from what the driver
  // held in memory.
  readSettings();
  ConfigDialog dialog(*this);
  return dialog.run(kConfigTemplate, parentWindow);
}

}  // namespace kx::scale9094
