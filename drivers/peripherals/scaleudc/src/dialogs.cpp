// The configuration dialog: port, rate and the UDC 30000 variant.
#include "kx/peripherals/port_dialog.h"
#include "scaleudc.h"

namespace kx::scaleudc {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

// This id must stay distinct from the two combo ids and the 201 and 202 of the labels, since the
// handler finds the check box by it alone.
enum : std::int32_t { kUdc30000Check = 130 };

constexpr std::uint32_t kBauds[] = {1200, 2400, 4800, 9600, 19200};

constexpr DialogControl kControls[] = {
    {201, ControlKind::kStatic, "&Porta:", 10, 10, 40, 8, 0},
    {kPortCombo, ControlKind::kComboBox, nullptr, 60, 8, 60, 80, kCtlTabStop},
    {202, ControlKind::kStatic, "&Velocidade:", 10, 26, 45, 8, 0},
    {kBaudCombo, ControlKind::kComboBox, nullptr, 60, 24, 60, 80, kCtlTabStop},
    {kUdc30000Check, ControlKind::kCheckBox, "UDC &30000", 10, 42, 100, 10, kCtlTabStop},
    {kIdOk, ControlKind::kDefaultButton, "OK", 20, 60, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdCancel, ControlKind::kButton, "Cancelar", 80, 60, 50, 14, kCtlTabStop},
};
const DialogTemplate kConfigTemplate = {1,  "Balança Urano", 150,
                                        80, kControls,       std::size(kControls)};

// Edits the driver's settings in place, but only on OK: Cancel touches neither the memory copy nor
// the stored section.
class ConfigDialog final : public DialogHandler {
 public:
  explicit ConfigDialog(ScaleUdc& driver) : driver_(driver) {}

  void onInit(DialogWindow& d) override {
    fillPortFields(d, driver_.settings().commString, kBauds, false);
    d.setChecked(kUdc30000Check, driver_.settings().udc30000);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kIdOk) {
      Settings& s = driver_.settings();
      // Both fields are set before writeSettings, which takes what it stores from this same
      // struct. With the UDC 30000 box checked the rate chosen here is stored but not used:
      // "COM3:4800,N,7,2" is opened as "COM3:9600,N,8,1".
      s.commString = portFieldsText(d, s.commString, false);
      s.udc30000 = d.isChecked(kUdc30000Check);
      driver_.writeSettings();
      driver_.flushSettings();
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  ScaleUdc& driver_;
};

}  // namespace

// The stored settings are read again first, so the dialog starts from them and not from what
// memory held. A result other than the 1 that OK gives counts as not confirmed.
std::int32_t ScaleUdc::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  readSettings();
  ConfigDialog dialog(*this);
  return runDialog(kConfigTemplate, dialog, module::ownerWindow(parentWindow)) == 1 ? 1 : 0;
}

}  // namespace kx::scaleudc
