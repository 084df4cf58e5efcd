// What the status bytes and fiscal flags say, in the words of the error
// text and of the information list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::ecfmp2550 {

// The text of the first error bit of ST1 (bits 0, 2, 3, 4, 5) and then ST2
// (bits 1 to 7): "Sem Erro" for 00/00, "Erro Indeterminado" with no such bit.
std::string StatusErrorText(std::uint8_t st1, std::uint8_t st2);

// One line per set bit, in bit order, as the information list shows them.
std::vector<std::string> St1Lines(std::uint8_t st1);
std::vector<std::string> St2Lines(std::uint8_t st2);
std::vector<std::string> FlagLines(std::uint8_t flags);

}  // namespace kx::ecfmp2550
