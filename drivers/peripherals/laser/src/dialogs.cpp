// The configuration dialog: the serial fields and "numbers only".
#include <array>

#include "kx/peripherals/line_dialog.h"
#include "laser.h"

namespace kx::laser {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

// Lets the user edit the reader's serial settings and its digits-only option. onConfigure reloads
// the settings, then runs the dialog, which fills its fields from the driver's Settings in onInit
// and puts them back in takeFields. Both work on the driver's own object, not on a copy.
enum : std::int32_t { kSoNumeroCheck = 170, kNote = 171 };

constexpr auto kControls = lineDialogControls(std::array<DialogControl, 3>{{
    {kSoNumeroCheck, ControlKind::kCheckBox, "Ler somente valores &numéricos", 130, 10, 130, 10,
     kCtlTabStop},
    {kNote, ControlKind::kStatic, "A leitora deve terminar cada código com CR (código 13).", 130,
     26, 130, 20, kCtlMultiline},
    kLineAbout,
}});
const DialogTemplate kConfigTemplate = {
    1, "Leitora de Código de Barras", 270, 112, kControls.data(), kControls.size()};

class ConfigDialog final : public LineDialog {
 public:
  explicit ConfigDialog(Laser& driver)
      : LineDialog(driver, "Driver da Leitora de Código de Barras"), driver_(driver) {}

  void onInit(DialogWindow& d) override {
    fillPortFields(d, driver_.settings().commString, kAllBauds, true);
    d.setChecked(kSoNumeroCheck, driver_.settings().soNumero);
  }

 private:
  // charCr has no control, so it keeps the value readSettings loaded. A SoNumero of 7 reads as
  // false, shows unticked and is stored as 0 by a later writeSettings.
  void takeFields(DialogWindow& d) override {
    Settings& s = driver_.settings();
    s.commString = portFieldsText(d, s.commString, true);
    s.soNumero = d.isChecked(kSoNumeroCheck);
  }

  Laser& driver_;
};

}  // namespace

std::int32_t Laser::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  // Read first, so that the dialog shows what the profile holds now.
  readSettings();
  ConfigDialog dialog(*this);
  return dialog.run(kConfigTemplate, parentWindow);
}

}  // namespace kx::laser
