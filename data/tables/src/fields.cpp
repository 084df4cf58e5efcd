#include "kx/data/fields.h"

#include <algorithm>
#include <cstring>

#include "kx/kxaux/numbers.h"

namespace kx::data {
namespace {

// The field's characters up to a NUL (a short line leaves zeros behind it).
int fieldLength(const char* line, int position, int width) {
  const void* nul =
      std::memchr(line + position, '\0', static_cast<std::size_t>(std::max(width, 0)));
  return nul == nullptr ? std::max(width, 0)
                        : static_cast<int>(static_cast<const char*>(nul) - (line + position));
}

void put(char* out, std::size_t room, const char* from, int count) {
  if (out == nullptr || room == 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), room - 1);
  std::memcpy(out, from, n);
  out[n] = '\0';
}

}  // namespace

void textField(char* out, std::size_t room, const char* line, int position, int width) {
  int n = fieldLength(line, position, width);
  while (n > 0 && line[position + n - 1] == ' ') --n;
  put(out, room, line + position, n);
}

void codeField(char* out, std::size_t room, const char* line, int position, int width) {
  const int n = fieldLength(line, position, width);
  int skip = 0;
  while (skip < n && (line[position + skip] == '0' || line[position + skip] == ' ')) ++skip;
  put(out, room, line + position + skip, n - skip);
}

std::int32_t numberField(const char* line, int position, int width) {
  char code[21];
  codeField(code, sizeof code, line, position, std::min(width, 20));
  const char* p = code;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

double valueField(const char* line, int position, int width, int decimals) {
  const int n = fieldLength(line, position, width);
  if (n == 0) return 0.0;
  return KXAUX_StrZeroParaDouble(line + position, n, decimals);
}

void copyText(char* out, std::size_t room, const char* text) {
  put(out, room, text != nullptr ? text : "",
      text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

}  // namespace kx::data
