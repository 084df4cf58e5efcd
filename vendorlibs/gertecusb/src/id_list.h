// The vendor and product ids the keyboard is looked for under: the
// maker's own pair, then up to nine more from the registry.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kx::gertecusb {

inline constexpr std::size_t kIdPairs = 10;
using IdList = std::array<std::uint16_t, kIdPairs>;

struct IdLists {
  IdList vendors{};
  IdList products{};
};

// Fills entries from 1 with the numbers of `text`: hexadecimal, each ended by
// ';', at most 4 digits kept of each. A number with another character in it
// is not kept (its entry stays 0); entries past the ninth are ignored.
void parseIdList(std::string_view text, IdList& out);

// Entry 0 the TEC-65's own ids, the rest from the registry's "Vend" and
// "Prod" values; unreadable values leave their entries 0.
IdLists readIdLists();

}  // namespace kx::gertecusb
