/*
 * Checks that the print translation gives one plain character per host byte: accented letters
 * become their base letters, the ASCII samples pass unchanged, and each byte from 0x7F up lands
 * below 0x7F, with some becoming blanks.
 */
#include "kx/daruma/print_table.h"

#include <gtest/gtest.h>

namespace {

using kx::daruma::PrintByte;
using kx::daruma::TranslatePrint;

TEST(PrintTable, AccentedLettersLoseTheirAccents) {
  EXPECT_EQ(TranslatePrint("A\xC7\xC3O p\xE3o caf\xE9"), "ACAO pao cafe");
}

TEST(PrintTable, RowStartsAndEnds) {
  struct Case {
    std::uint8_t in, out;
  } cases[] = {{0x41, 0x41}, {0x7E, 0x7E}, {0x7F, 0x20}, {0x80, 0x20}, {0x83, 0x66},
               {0x9F, 0x59}, {0xA0, 0x20}, {0xBF, 0x3F}, {0xC0, 0x41}, {0xD7, 0x78},
               {0xDF, 0x42}, {0xF7, 0x2D}, {0xFF, 0x79}};
  for (const auto& c : cases) EXPECT_EQ(PrintByte(c.in), c.out) << int(c.in);
}

TEST(PrintTable, NoByteFromTheTopHalfSurvives) {
  for (int b = 0x7F; b <= 0xFF; ++b) EXPECT_LT(PrintByte(static_cast<std::uint8_t>(b)), 0x7F) << b;
}

}  // namespace
