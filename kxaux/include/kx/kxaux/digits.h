// Check digits of product codes and bar codes, and the two taxpayer numbers:
// CPF (persons, 11 digits) and CNPJ (companies, 14 digits).
#pragma once
#include <cstdint>

#include "kx/kxaux/api.h"

// Check types.
inline constexpr std::int32_t KXAUX_DIGITO_NENHUM = 0;  // no check
inline constexpr std::int32_t KXAUX_DIGITO_MOD10 = 1;   // weights 2,1,2,1... from the right
inline constexpr std::int32_t KXAUX_DIGITO_MOD11 = 2;   // weights 2..9, 2..9... from the right
inline constexpr std::int32_t KXAUX_DIGITO_EAN = 3;     // EAN/UPC: weights 3,1,3,1...
inline constexpr std::int32_t KXAUX_DIGITO_EAN813 = 4;  // EAN-8 and EAN-13 only
inline constexpr std::int32_t KXAUX_DIGITO_CNPJ = 5;    // validation only
inline constexpr std::int32_t KXAUX_DIGITO_CPF = 6;     // validation only

// 1 when the text carries a right check digit of the given type.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_CodigoValido(const char* text, std::int32_t type);
// Appends the check digit to the text in place (room for one more character);
// returns the text, or null when no digit can be added.
KXAUX_API char* KXAUX_CALL KXAUX_ColocaDigito(char* text, std::int32_t type);
// The check digit of the whole text, 0 to 9 (0 for an empty text; -48 for a
// type without one).
KXAUX_API std::int32_t KXAUX_CALL KXAUX_CalculaDigito(const char* text, std::int32_t type);
// A valid CNPJ as "00.000.000/0000-00" (result 5) or CPF as "000.000.000-00"
// (result 6); any other text is copied (at most 18 characters) with result 0.
// `output` has room for 19 bytes.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_FormataCPFCNPJ(char* output, const char* text);
// The same under its older name (CGC was the CNPJ's former name).
KXAUX_API std::int32_t KXAUX_CALL KXAUX_FormataCPFCGC(char* output, const char* text);
