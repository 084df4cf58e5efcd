// Fonts for dialogs (GDI). A host without a screen answers as Windows does
// when no font can be made: no pixels per inch and a null handle.
#pragma once
#include <cstdint>

namespace kx::platform {

// The LOGFONT fields the system sets; every other field is zero.
struct FontAttributes {
  std::int32_t height = 0;  // negative: character height in pixels
  std::int32_t weight = 0;  // 0 default, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  char faceName[32] = {};  // NUL-terminated, at most 31 characters
};

using FontHandle = void*;

// GetDeviceCaps(screen, LOGPIXELSY); 0 when there is no screen.
std::int32_t screenPixelsPerInchY();
// CreateFontIndirect; null (lastError set) when no font can be made. The
// caller frees the handle with deleteFont.
FontHandle createFont(const FontAttributes& attributes);
// DeleteObject of a font handle; false for a handle that is not one.
bool deleteFont(FontHandle font);

// The machine's own answers, bypassing any test override.
std::int32_t realScreenPixelsPerInchY();
FontHandle realCreateFont(const FontAttributes& attributes);

// MulDiv: number x numerator / denominator in 64 bits, rounded to the nearest
// integer with halves away from zero; -1 when the denominator is 0 or the
// result does not fit in 32 bits.
std::int32_t mulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

}  // namespace kx::platform
