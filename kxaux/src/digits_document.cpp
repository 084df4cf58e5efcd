// CPF and CNPJ in their display masks.
#include <cstring>

#include "check_digits.h"
#include "kx/kxaux/digits.h"

namespace {

constexpr char kCnpjMask[] = "00.000.000/0000-00";
constexpr char kCpfMask[] = "000.000.000-00";
// The caller's output holds a CNPJ mask and its NUL.
constexpr std::size_t kOutputSize = sizeof(kCnpjMask);

// Places the text's characters, last to first, on the mask's '0's from the
// right; positions left over keep their '0'.
void fillMask(char* output, const char* mask, const char* text, std::size_t length) {
  std::strcpy(output, mask);
  char* slot = output + std::strlen(mask);
  for (std::size_t i = length; i > 0; --i) {
    while (slot != output && *--slot != '0') {
    }
    *slot = text[i - 1];
  }
}

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_FormataCPFCNPJ(char* output, const char* text) {
  if (output == nullptr) return 0;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length == 0) {
    output[0] = '\0';
    return 0;
  }
  if (length >= 2 && kx::kxaux::validCnpj(text, length)) {
    fillMask(output, kCnpjMask, text, length);
    return KXAUX_DIGITO_CNPJ;
  }
  if (kx::kxaux::validCpf(text, length)) {
    fillMask(output, kCpfMask, text, length);
    return KXAUX_DIGITO_CPF;
  }
  // Neither: the text as it came, as far as the output holds it.
  const std::size_t kept = length < kOutputSize ? length : kOutputSize - 1;
  std::memcpy(output, text, kept);
  output[kept] = '\0';
  return 0;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_FormataCPFCGC(char* output, const char* text) {
  return KXAUX_FormataCPFCNPJ(output, text);
}
