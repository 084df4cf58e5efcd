#include "kx/upgrader/wx_forms.h"

#include <wx/defs.h>

namespace kx::upgrader {

UpdaterKey updaterKey(int keyCode) {
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return UpdaterKey::kEnter;
    case WXK_ESCAPE:
      return UpdaterKey::kEscape;
    case '0':
    case WXK_NUMPAD0:
      return UpdaterKey::kZero;
    case '1':
    case WXK_NUMPAD1:
      return UpdaterKey::kOne;
    case '2':
    case WXK_NUMPAD2:
      return UpdaterKey::kTwo;
    default:
      return UpdaterKey::kOther;
  }
}

wxColour colourOf(std::uint32_t rgb) {
  return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace kx::upgrader
