// No GDI here: there is no screen to measure and no font to make, so the
// answers are those of Windows when GetDC and CreateFontIndirect fail.
#include "kx/platform/font.h"
#include "kx/platform/errors.h"

namespace kx::platform {

std::int32_t realScreenPixelsPerInchY() { return 0; }

FontHandle realCreateFont(const FontAttributes&) {
  setLastError(kErrNotSupported);
  return nullptr;
}

bool deleteFont(FontHandle) {
  setLastError(kErrInvalidHandle);
  return false;
}

}  // namespace kx::platform
