// Leading zeros added to or removed from digit texts.
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "number_text.h"

KXAUX_API char* KXAUX_CALL KXAUX_ColocaZerosEsquerda(char* output, const char* text,
                                                     std::int32_t width) {
  if (output == nullptr) return output;
  const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
  const std::size_t n = text == nullptr ? 0 : std::strlen(text);
  // memmove throughout: callers pad a text in its own buffer.
  if (n >= w) {
    if (w > 0) std::memmove(output, text, w);
  } else {
    if (n > 0) std::memmove(output + (w - n), text, n);
    std::memset(output, '0', w - n);
  }
  output[w] = '\0';
  return output;
}

KXAUX_API char* KXAUX_CALL KXAUX_RetiraZerosEsquerda(char* output, const char* text,
                                                     std::int32_t length) {
  if (output == nullptr) return output;
  const std::size_t n = length > 0
                            ? kx::kxaux::boundedLength(text, static_cast<std::size_t>(length))
                            : kx::kxaux::boundedLength(text, static_cast<std::size_t>(-1));
  std::size_t zeros = 0;
  while (zeros < n && text[zeros] == '0') ++zeros;
  if (n > zeros) std::memmove(output, text + zeros, n - zeros);
  output[n - zeros] = '\0';
  return output;
}
