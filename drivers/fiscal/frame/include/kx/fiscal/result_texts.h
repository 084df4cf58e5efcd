// The texts of the result codes and terminal states, shared by the drivers'
// string tables (ids 1 to 13, 100 and 101), and the result box of the
// configuration dialogs.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/string_table.h"

namespace kx::fiscal {

// The port search found no printer.
inline constexpr std::int32_t kPortNotFound = -401;

// Ids 1 to 13, 100 and 101.
extern const kx::platform::StringTable kResultTexts;

// The string id that explains result `r`: -3 -> 1, -4 -> 2, -12 -> 3,
// -16 -> 4, -1 -> 5, -15 -> 100, -401 -> 101, a positive state -> r + 5;
// 0 for anything else.
std::uint32_t resultTextId(std::int32_t r);

// "Retorno %d\r\n(%s)\r\n" followed by the driver's last error text (at most
// 79 characters); `explanation` is the text of resultTextId(r).
std::string resultBoxText(std::int32_t r, const char* explanation, const std::string& lastError);

}  // namespace kx::fiscal
