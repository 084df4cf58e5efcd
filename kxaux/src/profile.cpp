#include "kx/platform/profile.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "kx/kxaux.h"
#include "library_state.h"

namespace kx::kxaux {
namespace {

const char* currentSetupFile() { return libraryState().setupFile.data(); }

// A decimal number as a 32-bit value the way the C library's unsigned
// conversion reads it: leading blanks, an optional sign (a minus wraps), the
// digits up to the first other character; 0 when there are none, all ones
// when it overflows. Numbers written as unsigned 32-bit values read back
// unchanged, whether they are taken as unsigned or as signed.
std::uint32_t parseNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? 0u - result : result;
}

// The number as "%u" writes it, at `out`; returns the end.
char* printNumber(std::uint32_t value, char* out, char* end) {
  return std::to_chars(out, end, value).ptr;
}

}  // namespace
}  // namespace kx::kxaux

using kx::kxaux::currentSetupFile;

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetProfileString(const char* section, const char* key,
                                                          const char* defaultValue, char* buffer,
                                                          std::uint32_t size) {
  return kx::platform::getPrivateProfileString(section, key, defaultValue, buffer, size,
                                               currentSetupFile());
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileString(const char* section, const char* key,
                                                           const char* value) {
  return kx::platform::writePrivateProfileString(section, key, value, currentSetupFile());
}

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetProfileNumber(const char* section, const char* key,
                                                          std::uint32_t defaultValue) {
  char defaultText[12] = {};
  kx::kxaux::printNumber(defaultValue, defaultText, defaultText + sizeof defaultText - 1);
  char text[20];
  KXAUX_GetProfileString(section, key, defaultText, text, sizeof text);
  return kx::kxaux::parseNumber(text);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileNumber(const char* section, const char* key,
                                                           std::uint32_t value) {
  char text[12] = {};
  kx::kxaux::printNumber(value, text, text + sizeof text - 1);
  return KXAUX_WriteProfileString(section, key, text);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetProfileNumberArray(const char* section, const char* key,
                                                              std::int32_t* values,
                                                              std::int32_t count) {
  if (values == nullptr && count > 0) return 0;
  for (std::int32_t i = 0; i < count; ++i) values[i] = 0;
  char text[256];
  KXAUX_GetProfileString(section, key, "*", text, sizeof text);
  if (text[0] == '*') return 0;
  // Every blank and the end of the text close a number; two blanks in a row
  // close an empty one, which counts as 0.
  std::string_view rest(text);
  for (std::int32_t taken = 0; taken < count;) {
    const std::size_t blank = rest.find(' ');
    values[taken++] = static_cast<std::int32_t>(kx::kxaux::parseNumber(rest.substr(0, blank)));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return 1;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileNumberArray(const char* section,
                                                                const char* key,
                                                                const std::int32_t* values,
                                                                std::int32_t count) {
  if (values == nullptr && count > 0) return 0;
  // 255 characters and the NUL; a longer list is not written at all.
  char text[256];
  char* const end = text + sizeof text - 1;
  char* at = text;
  for (std::int32_t i = 0; i < count; ++i) {
    char number[12];
    char* const numberEnd = kx::kxaux::printNumber(static_cast<std::uint32_t>(values[i]), number,
                                                   number + sizeof number);
    const std::size_t length = static_cast<std::size_t>(numberEnd - number);
    if (length + 1 > static_cast<std::size_t>(end - at)) return 0;
    std::memcpy(at, number, length);
    at += length;
    *at++ = ' ';
  }
  *at = '\0';
  return KXAUX_WriteProfileString(section, key, text);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_EraseProfileSection(const char* section) {
  return KXAUX_WriteProfileString(section, nullptr, nullptr);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ProfFlush() {
  return KXAUX_WriteProfileString(nullptr, nullptr, nullptr);
}
