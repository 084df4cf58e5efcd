#include "kx/data/about_box.h"

#include <array>
#include <string>

#include "kx/module_entry.h"
#include "kx/platform/dialog.h"

namespace kx::data {
namespace {

namespace kp = kx::platform;

constexpr std::int32_t kIdText = 100;

constexpr std::array<kp::DialogControl, 2> kControls = {{
    {kIdText, kp::ControlKind::kStatic, "", 10, 10, 180, 40, kp::kCtlMultiline},
    {kp::kIdOk, kp::ControlKind::kDefaultButton, "Ok", 75, 56, 50, 14, kp::kCtlTabStop},
}};

class AboutBox final : public kp::DialogHandler {
 public:
  explicit AboutBox(std::string text) : text_(std::move(text)) {}
  void onInit(kp::DialogWindow& dialog) override { dialog.setText(kIdText, text_.c_str()); }
  // Ok, Escape and the close box all end it the same way.
  void onCommand(kp::DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kp::kIdOk || id == kp::kIdCancel) dialog.end(1);
  }

 private:
  std::string text_;
};

}  // namespace

std::int32_t ShowAboutBox(const char* title, DRVPARAM parentWindow) {
  const kp::DialogTemplate dialogTemplate = {1, title, 200, 78, kControls.data(), kControls.size()};
  AboutBox about(std::string(title) + "\nVersão " KX_PRODUCT_VERSION
                                      "\n\nEste módulo não necessita de configuração.");
  const std::intptr_t result = kp::runDialog(
      dialogTemplate, about, static_cast<kp::WindowHandle>(kx::module::ownerWindow(parentWindow)));
  return result == 1 ? 1 : -1;
}

}  // namespace kx::data
