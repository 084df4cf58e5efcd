// The configuration dialog: the serial fields and "numbers only".
#include <array>

#include "kx/peripherals/port_dialog.h"
#include "laser.h"

namespace kx::laser {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

enum : std::int32_t { kSoNumeroCheck = 170, kNote = 171 };

constexpr auto kControls = [] {
  std::array<DialogControl, std::size(kLineControls) + 5> all{};
  std::size_t i = 0;
  for (const DialogControl& c : kLineControls) all[i++] = c;
  all[i++] = {
      kSoNumeroCheck, ControlKind::kCheckBox, "Ler somente valores &numéricos", 130, 10, 130, 10,
      kCtlTabStop};
  all[i++] = {kNote,
              ControlKind::kStatic,
              "A leitora deve terminar cada código com CR (código 13).",
              130,
              26,
              130,
              20,
              kCtlMultiline};
  all[i++] = {kAboutButton, ControlKind::kButton,   "&Sobre...", 130, 70, 50,
              14,           kCtlGroup | kCtlTabStop};
  all[i++] = {kIdOk, ControlKind::kDefaultButton, "OK", 60, 92, 50, 14, kCtlGroup | kCtlTabStop};
  all[i++] = {kIdCancel, ControlKind::kButton, "Cancelar", 120, 92, 50, 14, kCtlTabStop};
  return all;
}();
const DialogTemplate kConfigTemplate = {
    1, "Leitora de Código de Barras", 270, 112, kControls.data(), kControls.size()};

class ConfigDialog final : public DialogHandler {
 public:
  explicit ConfigDialog(Laser& driver) : driver_(driver) {}

  void onInit(DialogWindow& d) override {
    fillPortFields(d, driver_.settings().commString, kAllBauds, true);
    d.setChecked(kSoNumeroCheck, driver_.settings().soNumero);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    if (id == kIdOk) {
      Settings& s = driver_.settings();
      s.commString = portFieldsText(d, s.commString, true);
      s.soNumero = d.isChecked(kSoNumeroCheck);
      driver_.writeSettings();
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    } else if (id == kDataBitsCombo && notification == kNotifySelChange) {
      dataBitsChanged(d);
    } else if (id == kAboutButton) {
      showAbout(d, "Driver da Leitora de Código de Barras");
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  Laser& driver_;
};

}  // namespace

std::int32_t Laser::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  readSettings();
  ConfigDialog dialog(*this);
  return runDialog(kConfigTemplate, dialog, module::ownerWindow(parentWindow)) == 1 ? 1 : 0;
}

}  // namespace kx::laser
