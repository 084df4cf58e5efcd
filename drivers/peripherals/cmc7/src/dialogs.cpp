// The configuration dialog: the serial fields and the protocol.
#include <array>

#include "cmc7.h"
#include "kx/peripherals/port_dialog.h"

namespace kx::cmc7 {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

enum : std::int32_t { kLineRadio = 160, kBlockRadio = 161 };

constexpr auto kControls = [] {
  std::array<DialogControl, std::size(kLineControls) + 6> all{};
  std::size_t i = 0;
  for (const DialogControl& c : kLineControls) all[i++] = c;
  all[i++] = {kLineRadio, ControlKind::kRadioButton, "Texto terminado por CR/&LF", 130, 10, 120,
              10,         kCtlGroup | kCtlTabStop};
  all[i++] = {kBlockRadio, ControlKind::kRadioButton, "&STX-Dados-ETX-LRC", 130, 22, 120, 10, 0};
  all[i++] = {kAboutButton, ControlKind::kButton,   "&Sobre...", 130, 70, 50,
              14,           kCtlGroup | kCtlTabStop};
  all[i++] = {kIdOk, ControlKind::kDefaultButton, "OK", 60, 92, 50, 14, kCtlGroup | kCtlTabStop};
  all[i++] = {kIdCancel, ControlKind::kButton, "Cancelar", 120, 92, 50, 14, kCtlTabStop};
  all[i++] = {206, ControlKind::kGroupBox, " Protocolo ", 125, 0, 135, 36, 0};
  return all;
}();
const DialogTemplate kConfigTemplate = {1,   "Leitora CMC-7",  270,
                                        112, kControls.data(), kControls.size()};

class ConfigDialog final : public DialogHandler {
 public:
  explicit ConfigDialog(Cmc7& driver) : driver_(driver) {}

  void onInit(DialogWindow& d) override {
    fillPortFields(d, driver_.settings().commString, kAllBauds, true);
    d.checkRadio(kLineRadio, kBlockRadio,
                 driver_.settings().protocol == 1 ? kLineRadio : kBlockRadio);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    if (id == kIdOk) {
      Settings& s = driver_.settings();
      s.commString = portFieldsText(d, s.commString, true);
      s.protocol = d.isChecked(kLineRadio) ? 1 : 2;
      driver_.writeSettings();
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    } else if (id == kDataBitsCombo && notification == kNotifySelChange) {
      dataBitsChanged(d);
    } else if (id == kAboutButton) {
      showAbout(d, "Driver da Leitora CMC-7");
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  Cmc7& driver_;
};

}  // namespace

std::int32_t Cmc7::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  readSettings();
  ConfigDialog dialog(*this);
  return runDialog(kConfigTemplate, dialog, module::ownerWindow(parentWindow)) == 1 ? 1 : 0;
}

}  // namespace kx::cmc7
