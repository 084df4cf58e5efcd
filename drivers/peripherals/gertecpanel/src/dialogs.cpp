// The configuration dialog: which keyboard (and so which library) and whether
// the display calls go through the command queue. Only OK writes the
// settings; they take effect at the next DrvDISPLAY_Abre.
#include <array>

#include "gertecpanel.h"
#include "kx/peripherals/settings.h"
#include "kx/platform/dialog.h"

namespace kx::gertecpanel {
namespace {

using namespace kx::platform;

// The two radio ids stay consecutive because checkRadio() is given the first and the last of the
// range.
enum : std::int32_t {
  kPs2Radio = 101,
  kUsbRadio = 102,
  kQueueCheck = 103,
};

constexpr std::array<DialogControl, 6> kControls = {{
    {200, ControlKind::kGroupBox, " Modelo ", 10, 6, 180, 42, 0},
    {kPs2Radio, ControlKind::kRadioButton, "Teclado &PS/2 (Tec44Win.dll)", 18, 18, 160, 10,
     kCtlGroup | kCtlTabStop},
    {kUsbRadio, ControlKind::kRadioButton, "Teclado &USB (TEC-65)", 18, 32, 160, 10, 0},
    {kQueueCheck, ControlKind::kCheckBox, "Usar Fila de Comandos (Thread)", 10, 56, 180, 10,
     kCtlGroup | kCtlTabStop},
    {kIdOk, ControlKind::kDefaultButton, "OK", 40, 76, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdCancel, ControlKind::kButton, "Cancelar", 110, 76, 50, 14, kCtlTabStop},
}};
const DialogTemplate kConfigTemplate = {1,  "Teclado Gertec", 200,
                                        96, kControls.data(), kControls.size()};

// Edits the caller's Settings in place. They are written only on OK, so after Cancel they still
// hold what was passed in.
class ConfigDialog final : public DialogHandler {
 public:
  ConfigDialog(GertecPanel& driver, Settings& settings) : driver_(driver), settings_(settings) {}

  void onInit(DialogWindow& d) override {
    // A model other than 1 shows as USB, matching the library open() picks for it, and OK then
    // stores it as 2.
    d.checkRadio(kPs2Radio, kUsbRadio, settings_.model == 1 ? kPs2Radio : kUsbRadio);
    d.setChecked(kQueueCheck, settings_.queue);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kIdOk) {
      settings_.model = d.isChecked(kUsbRadio) ? 2 : 1;
      settings_.queue = d.isChecked(kQueueCheck);
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    }
  }
  // Sends the dialog's own trace lines to the driver's trace.
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  GertecPanel& driver_;
  Settings& settings_;
};

}  // namespace

// Answers 1 after OK, 0 when the dialog was cancelled and -1 when it could not be shown.
std::int32_t GertecPanel::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  // The dialog works on a copy read afresh from the setup file, not on settings_, so cancelling
  // leaves the driver as it was.
  Settings working = readSettings();
  ConfigDialog dialog(*this, working);
  const std::intptr_t result =
      runDialog(kConfigTemplate, dialog, reinterpret_cast<WindowHandle>(parentWindow));
  if (result == kDialogNotShown) return -1;
  if (result != 1) return 0;
  settings_ = working;
  const kx::peripherals::SettingsSection section(kSettingsSection);
  section.writeNumber("Modelo", static_cast<std::uint32_t>(settings_.model));
  // readSettings() takes only 1 as on, so the flag is written as 1 or 0.
  section.writeNumber("UsarFila", settings_.queue ? 1 : 0);
  return 1;
}

}  // namespace kx::gertecpanel
