#include "kx/platform/font.h"

#include <cstring>

#include "kx/platform/win32/win.h"

namespace kx::platform {

std::int32_t realScreenPixelsPerInchY() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  const int pixels = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels;
}

FontHandle realCreateFont(const FontAttributes& attributes) {
  LOGFONTA font{};
  font.lfHeight = attributes.height;
  font.lfWeight = attributes.weight;
  font.lfItalic = attributes.italic ? TRUE : FALSE;
  font.lfUnderline = attributes.underline ? TRUE : FALSE;
  font.lfStrikeOut = attributes.strikeOut ? TRUE : FALSE;
  static_assert(sizeof(font.lfFaceName) == sizeof(attributes.faceName));
  std::memcpy(font.lfFaceName, attributes.faceName, sizeof(font.lfFaceName));
  font.lfFaceName[sizeof(font.lfFaceName) - 1] = '\0';
  return CreateFontIndirectA(&font);
}

// DeleteObject would also delete a pen or a brush; only a font is ours.
bool deleteFont(FontHandle font) {
  if (font == nullptr || GetObjectType(static_cast<HGDIOBJ>(font)) != OBJ_FONT) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return DeleteObject(static_cast<HGDIOBJ>(font)) != 0;
}

}  // namespace kx::platform
