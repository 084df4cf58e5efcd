// The remaining services: a font maker for dialogs, four calls kept for
// callers of an older interface, and the supervisor password check.
// (The tolerant comparison of doubles is kx/kxaux/double_compare.h.)
#pragma once
#include <cstdint>

#include "kx/kxaux/api.h"

// Flags of KXAUX_CreateFont.
inline constexpr std::int32_t KXAUX_FONT_ITALIC = 1;
inline constexpr std::int32_t KXAUX_FONT_BOLD = 2;
inline constexpr std::int32_t KXAUX_FONT_UNDERLINE = 4;
inline constexpr std::int32_t KXAUX_FONT_STRIKEOUT = 8;

// A new font (an HFONT; the caller deletes it) of `points` points on the
// screen; null when none can be made.
KXAUX_API void* KXAUX_CALL KXAUX_CreateFont(const char* faceName, std::int32_t points,
                                            std::int32_t flags);

// Kept for callers of the older interface: they do nothing and answer 1.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_RegisterCTL3D(std::uint32_t instance);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_UnregisterCTL3D(std::uint32_t instance);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_RegisterHookDlg(std::uint32_t instance);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_UnregisterHookDlg(std::uint32_t instance);

// 1 when the two numbers are the supervisor password of this machine, 0 when
// they are not or the stored record is unusable, -1 when `first` is 0 or no
// record can be read.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SenhaMestre(std::uint32_t first, std::uint32_t second);
