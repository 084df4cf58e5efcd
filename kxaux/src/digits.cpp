// Check digits of product and bar codes.
#include <cstring>

#include "check_digits.h"
#include "kx/kxaux/digits.h"

namespace {

bool isEan8Or13(std::size_t lengthWithDigit) {
  return lengthWithDigit == 8 || lengthWithDigit == 13;
}

bool hasCheckDigitRule(std::int32_t type) { return type >= 1 && type <= 4; }

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_CodigoValido(const char* text, std::int32_t type) {
  if (type == KXAUX_DIGITO_NENHUM) return 1;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length < 2) return 0;
  if (type == KXAUX_DIGITO_CNPJ) return kx::kxaux::validCnpj(text, length) ? 1 : 0;
  if (type == KXAUX_DIGITO_CPF) return kx::kxaux::validCpf(text, length) ? 1 : 0;
  if (!hasCheckDigitRule(type)) return 0;
  if (type == KXAUX_DIGITO_EAN813) {
    if (!isEan8Or13(length)) return 0;
    type = KXAUX_DIGITO_EAN;
  }
  const int expected = kx::kxaux::checkDigit(text, length - 1, type);
  return text[length - 1] - '0' == expected ? 1 : 0;
}

KXAUX_API char* KXAUX_CALL KXAUX_ColocaDigito(char* text, std::int32_t type) {
  if (type == KXAUX_DIGITO_NENHUM) return text;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length == 0) return nullptr;
  if (!hasCheckDigitRule(type)) return text;
  if (type == KXAUX_DIGITO_EAN813) {
    if (!isEan8Or13(length + 1)) return nullptr;
    type = KXAUX_DIGITO_EAN;
  }
  text[length] = static_cast<char>('0' + kx::kxaux::checkDigit(text, length, type));
  text[length + 1] = '\0';
  return text;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_CalculaDigito(const char* text, std::int32_t type) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length == 0) return 0;
  // No rule: the "digit" of an empty character, as callers have always seen.
  if (!hasCheckDigitRule(type)) return -'0';
  if (type == KXAUX_DIGITO_EAN813) {
    if (!isEan8Or13(length + 1)) return 0;
    type = KXAUX_DIGITO_EAN;
  }
  return kx::kxaux::checkDigit(text, length, type);
}
