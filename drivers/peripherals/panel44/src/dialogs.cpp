// The about box: the driver has nothing to configure.
#include <array>

#include "kx/platform/dialog.h"
#include "panel44.h"

namespace kx::panel44 {
namespace {

using namespace kx::platform;

// Shows a fixed message saying that this driver needs no configuration, and neither reads nor
// writes a setting. onConfigure builds the handler and runs the template over the caller's window,
// and the handler ends the dialog on OK or Cancel.
constexpr std::array<DialogControl, 2> kAboutControls = {{
    {100, ControlKind::kStatic,
     "Driver do display do teclado Keytec de 44 teclas.\n\nEste driver não necessita de "
     "configuração.",
     10, 10, 180, 40, kCtlMultiline},
    {kIdOk, ControlKind::kDefaultButton, "OK", 75, 56, 50, 14, kCtlTabStop},
}};
const DialogTemplate kAboutTemplate = {1,  "Display Keytec 44",   200,
                                       78, kAboutControls.data(), kAboutControls.size()};

class AboutBox final : public DialogHandler {
 public:
  explicit AboutBox(Panel44& driver) : driver_(driver) {}
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    // The template has no Cancel button, but Windows sends that id for the Esc key; other ids are
    // ignored.
    if (id == kIdOk || id == kIdCancel) d.end(id);
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  Panel44& driver_;
};

}  // namespace

std::int32_t Panel44::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  // The handler lives on the stack and refers to this driver, so it must not be used after this
  // call returns.
  AboutBox about(*this);
  return static_cast<std::int32_t>(
      runDialog(kAboutTemplate, about, reinterpret_cast<WindowHandle>(parentWindow)));
}

}  // namespace kx::panel44
