/*
 * Builds the vendor and product lists: a fixed entry 0, then numbers parsed from two registry
 * strings. Each list is filled on its own, so a vendor and a product belong together by position
 * alone.
 */
#include "id_list.h"

#include <array>

#include "kx/platform/registry.h"

namespace kx::gertecusb {
namespace {

constexpr char kKey[] = "SOFTWARE\\GERTEC Telecomunicações\\Tec 65 USB\\1.0";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void readList(const char* value, IdList& out) {
  std::array<char, 256> buffer{};
  auto size = static_cast<std::uint32_t>(buffer.size());
  if (kx::platform::readRegistryString(kx::platform::RegistryRoot::kLocalMachine, kKey, value,
                                       buffer.data(), &size) != 0) {
    return;
  }
  buffer.back() = '\0';
  parseIdList(std::string_view(buffer.data()), out);
}

}  // namespace

void parseIdList(std::string_view text, IdList& out) {
  std::size_t entry = 1;
  std::uint32_t number = 0;
  int digits = 0;
  bool bad = false;
  for (char c : text) {
    if (entry >= out.size()) return;
    if (c == ';') {
      // A bad or empty number still uses up its entry, so later ones keep their place:
      // "1753;xyz;12" gives 0x1753, then 0, and the 12 is not stored for want of a ';'.
      out[entry++] = bad || digits == 0 ? 0 : static_cast<std::uint16_t>(number);
      number = 0;
      digits = 0;
      bad = false;
      continue;
    }
    const int d = hexDigit(c);
    if (d < 0) {
      // Spoils the whole number, even after good digits.
      bad = true;
    } else if (digits < 4) {
      number = number * 16 + static_cast<std::uint32_t>(d);
      ++digits;
    }
  }
}

IdLists readIdLists() {
  IdLists lists;
  lists.vendors[0] = 0x1753;
  lists.products[0] = 0x0101;
  readList("Vend", lists.vendors);
  readList("Prod", lists.products);
  return lists;
}

}  // namespace kx::gertecusb
