// The configuration dialog: the serial fields and the protocol.
#include <array>

#include "cmc7.h"
#include "kx/peripherals/line_dialog.h"

namespace kx::cmc7 {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

enum : std::int32_t { kLineRadio = 160, kBlockRadio = 161 };

constexpr auto kControls = lineDialogControls(
    std::array<DialogControl, 3>{{
        {kLineRadio, ControlKind::kRadioButton, "Texto terminado por CR/&LF", 130, 10, 120, 10,
         kCtlGroup | kCtlTabStop},
        {kBlockRadio, ControlKind::kRadioButton, "&STX-Dados-ETX-LRC", 130, 22, 120, 10, 0},
        kLineAbout,
    }},
    std::array<DialogControl, 1>{{
        {206, ControlKind::kGroupBox, " Protocolo ", 125, 0, 135, 36, 0},
    }});
const DialogTemplate kConfigTemplate = {1,   "Leitora CMC-7",  270,
                                        112, kControls.data(), kControls.size()};

class ConfigDialog final : public LineDialog {
 public:
  explicit ConfigDialog(Cmc7& driver)
      : LineDialog(driver, "Driver da Leitora CMC-7"), driver_(driver) {}

  void onInit(DialogWindow& d) override {
    fillPortFields(d, driver_.settings().commString, kAllBauds, true);
    d.checkRadio(kLineRadio, kBlockRadio,
                 driver_.settings().protocol == 1 ? kLineRadio : kBlockRadio);
  }

 private:
  void takeFields(DialogWindow& d) override {
    Settings& s = driver_.settings();
    s.commString = portFieldsText(d, s.commString, true);
    s.protocol = d.isChecked(kLineRadio) ? 1 : 2;
  }

  Cmc7& driver_;
};

}  // namespace

std::int32_t Cmc7::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  readSettings();
  ConfigDialog dialog(*this);
  return dialog.run(kConfigTemplate, parentWindow);
}

}  // namespace kx::cmc7
