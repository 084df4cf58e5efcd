// The supervisor password, kept in the registry by a program outside this
// system as five hexadecimal numbers: two masked halves of the password, the
// two masks and a checksum.
#include <array>
#include <optional>

#include "kx/kxaux/misc.h"
#include "kx/platform/errors.h"
#include "kx/platform/registry.h"

namespace {

// Only the machine-wide part of the class key counts: the per-user part that
// Windows lays over it is writable by any user, who could set a password there.
constexpr char kRecordKey[] = "Software\\Classes\\Korvanix\\Opcoes\\1";
constexpr std::uint32_t kMaxRecordBytes = 80;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Five 32-bit hexadecimal numbers separated by blanks (each may carry a 0x
// prefix; anything after the fifth is ignored).
std::optional<std::array<std::uint32_t, 5>> parseRecord(const char* text) {
  std::array<std::uint32_t, 5> numbers{};
  const char* p = text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const char* const start = p;
    while (isBlank(*p)) ++p;
    if (i > 0 && p == start) return std::nullopt;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) p += 2;
    if (hexValue(*p) < 0) return std::nullopt;
    std::uint64_t value = 0;
    for (; hexValue(*p) >= 0; ++p) {
      value = value * 16 + static_cast<std::uint64_t>(hexValue(*p));
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    numbers[i] = static_cast<std::uint32_t>(value);
  }
  return numbers;
}

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SenhaMestre(std::uint32_t first, std::uint32_t second) {
  if (first == 0) return -1;
  char record[kMaxRecordBytes + 1] = {};
  std::uint32_t size = kMaxRecordBytes;
  const std::uint32_t rc = kx::platform::readRegistryString(
      kx::platform::RegistryRoot::kLocalMachine, kRecordKey, nullptr, record, &size);
  if (rc == kx::platform::kErrMoreData) return 0;
  if (rc != kx::platform::kErrSuccess) return -1;

  const auto n = parseRecord(record);
  if (!n) return 0;
  // The checksum wraps at 32 bits, as the program that writes it computes it.
  const std::uint32_t sum = (*n)[0] + (*n)[1] + (*n)[2] + (*n)[3];
  if ((*n)[4] != sum) return 0;
  return first == ((*n)[0] ^ (*n)[2]) && second == ((*n)[1] ^ (*n)[3]) ? 1 : 0;
}
