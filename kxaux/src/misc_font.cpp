// Fonts for the drivers' dialogs.
#include <cstring>

#include "kx/kxaux/misc.h"
#include "kx/platform/font.h"

KXAUX_API void* KXAUX_CALL KXAUX_CreateFont(const char* faceName, std::int32_t points,
                                            std::int32_t flags) {
  kx::platform::FontAttributes font;
  // Points to pixels on this screen, negative: the character height, not the cell's.
  font.height = -kx::platform::mulDiv(points, kx::platform::screenPixelsPerInchY(), 72);
  font.weight = (flags & KXAUX_FONT_BOLD) != 0 ? 700 : 0;
  font.italic = (flags & KXAUX_FONT_ITALIC) != 0;
  font.underline = (flags & KXAUX_FONT_UNDERLINE) != 0;
  font.strikeOut = (flags & KXAUX_FONT_STRIKEOUT) != 0;
  if (faceName != nullptr) {
    std::strncpy(font.faceName, faceName, sizeof(font.faceName) - 1);
  }
  return kx::platform::createFont(font);
}
