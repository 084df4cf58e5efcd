#include "settings.h"

#include "kx/platform/profile.h"

namespace kx::tefsock32 {
namespace {

constexpr const char* kSection = "tefsock32";
constexpr const char* kLocalFile = ".\\tefsock32.ini";
constexpr const char* kSiTefFile = "\\sitef\\config\\tefsock32.ini";

// GetPrivateProfileInt: the default when the key is missing, else the
// decimal number the value starts with (after blanks and a sign), 0 when
// it starts with none.
std::uint32_t profileNumber(const char* key, std::uint32_t defaultValue, const char* file) {
  char text[64];
  if (kx::platform::getPrivateProfileString(kSection, key, "\x01", text, sizeof text, file) == 1 &&
      text[0] == '\x01')
    return defaultValue;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<std::uint32_t>(*p - '0');
  return negative ? 0u - value : value;
}

std::uint32_t number(const char* key, std::uint32_t defaultValue, std::uint32_t mask) {
  const std::uint32_t local = profileNumber(key, defaultValue, kLocalFile) & mask;
  if (local != defaultValue) return local;
  return profileNumber(key, defaultValue, kSiTefFile) & mask;
}

}  // namespace

Settings readSettings() {
  Settings s;
  s.port = static_cast<std::uint16_t>(number("PORTA_SITEF", 4096, 0xFFFFFFFFu));
  s.timeoutS = static_cast<std::uint16_t>(number("TIMEOUT_CONEXAO", 0, 0xFFFFu));
  return s;
}

}  // namespace kx::tefsock32
