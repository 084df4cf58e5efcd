// Amounts and number texts: Brazilian display texts (1.234,50), fixed-width
// zero-padded digit fields for devices and records (00001230), and the money
// rounding every module applies. Texts never depend on the C locale.
#pragma once
#include <cstdint>

#include "kx/kxaux/api.h"

// Flags of KXAUX_FormatDecimalAsciiz / KXAUX_FormatDecimalDouble.
inline constexpr std::uint32_t KXAUX_FMT_KEEPCOMMA = 1;  // 0 decimals: end in ','
inline constexpr std::uint32_t KXAUX_FMT_TRIMZEROS = 2;  // drop trailing '0' decimals
// In the width argument of the zero-padded writers: write no NUL after the
// field (it is written into a larger record). The width is the low 8 bits.
inline constexpr std::int32_t KXAUX_STRZERO_NONUL = 0x8000;

// A plain number text ("-1234.5", "0012", ".75") as a display text
// ("-1.234,50"); returns `output`.
KXAUX_API char* KXAUX_CALL KXAUX_FormatDecimalAsciiz(char* output, const char* number,
                                                     std::int32_t decimals, std::uint32_t flags);
// The value printed with `decimals` decimals, then formatted as above. The
// printed text is kept within 51 characters.
KXAUX_API char* KXAUX_CALL KXAUX_FormatDecimalDouble(char* output, double value,
                                                     std::int32_t decimals, std::uint32_t flags);
// A zero-padded field of (width & 0xFF) characters (at most 79) holding
// |value| x 10^decimals rounded, '-' in its first place for a negative value.
// A number too wide for the field keeps its first characters; NaN and
// infinities give zeros. Returns `output`.
KXAUX_API char* KXAUX_CALL KXAUX_DoubleParaStrZero(char* output, double value, std::int32_t width,
                                                   std::int32_t decimals);
// The first `length` characters (0: all; at most 78) read as a number whose
// last `decimals` digits are the fraction.
KXAUX_API double KXAUX_CALL KXAUX_StrZeroParaDouble(const char* text, std::int32_t length,
                                                    std::int32_t decimals);
// The value zero-padded to (width & 0xFF) characters (at most 79); a longer
// number keeps its first digits. Returns `output`.
KXAUX_API char* KXAUX_CALL KXAUX_LongParaStrZero(char* output, std::uint32_t value,
                                                 std::int32_t width);
// The first `length` characters (0: all; at most 127) as a signed number.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_StrZeroParaLong(const char* text, std::int32_t length);
// Rounded half away from zero to 2 decimals.
KXAUX_API double KXAUX_CALL KXAUX_AjustaDecimais(double value);
// Rounded half away from zero to `decimals` decimals.
KXAUX_API double KXAUX_CALL KXAUX_AjustaDecimaisCasas(double value, std::int32_t decimals);
// Cut to `decimals` decimals (at most 7) after rounding at the third decimal
// beyond them.
KXAUX_API double KXAUX_CALL KXAUX_TruncaDecimaisCasas(double value, std::int32_t decimals);
// `text` right-aligned in `width` characters filled with '0' (a longer text
// keeps its first `width`); `output` may be `text`. Returns `output`.
KXAUX_API char* KXAUX_CALL KXAUX_ColocaZerosEsquerda(char* output, const char* text,
                                                     std::int32_t width);
// The first `length` characters (0: all) without their leading '0's;
// `output` may be `text`. Returns `output`.
KXAUX_API char* KXAUX_CALL KXAUX_RetiraZerosEsquerda(char* output, const char* text,
                                                     std::int32_t length);
