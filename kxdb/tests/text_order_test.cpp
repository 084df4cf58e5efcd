// The case-blind text order of type-0 keys on Windows-1252 text.
#include <gtest/gtest.h>

#include <cstring>

#include "kx/platform/text_compare.h"
#include "text_order.h"

namespace kx::kxdb::test {
namespace {

struct TextCase {
  const char* a;
  const char* b;
  int order;
  // Where wine's lstrcmpiA (which the Windows build of the tests runs
  // against) answers otherwise: how. Those cases are not checked there.
  const char* wine = nullptr;
};

int compare(const char* a, const char* b) {
  int r = compareText1252(reinterpret_cast<const std::uint8_t*>(a), std::strlen(a),
                          reinterpret_cast<const std::uint8_t*>(b), std::strlen(b));
  return (r > 0) - (r < 0);
}

TEST(TextOrder, Cases) {
  const TextCase cases[] = {
      {"abc", "ABC", 0},
      {"a", "B", -1},
      {"Z", "a", 1},
      {"", "a", -1},
      {"ab", "abc", -1},
      {"1", "a", -1},     // digits before letters
      {" ", "0", -1},     // punctuation before digits
      {"9", "10", 1},     // texts, not numbers
      {"a", "\xe1", -1},  // a before á
      {"\xe1"
       "b",
       "ac", -1},           // the accent weighs only on a tie
      {"\xc1", "\xe1", 0},  // Á and á
      {"\xc7"
       "A",
       "CB", -1},  // Ç sorts with C
      {"\xe7", "c", 1},
      {"coop", "co-op", -1},  // a hyphen weighs last
      {"co-op", "cop", -1},
      {"\xe6", "ae", 0},  // æ as ae
      {"\xdf", "ss", 0},  // ß as ss
      {"\xf1", "o", -1},  // ñ sorts with n
      {"Jos\xe9", "JOSE", 1},
      {"S\xc3O PAULO", "SAO PAULO", 1},
      {"a b", "ab", -1},
      {"a-b", "ab", 1},
      {"a'b", "a-b", -1},
      {"abc1", "ABC10", -1},
      {"_", "a", -1},
      {".", "0", -1},
      {"#", "%", -1},
      {"(", "+", -1},
      {"ARROZ 5KG", "ARROZ 1KG", 1},
      {"P\xc3O", "PAO", 1},
      {"\xd1", "N", 1},
      {"\xfc", "U", 1},
      {"caf\xe9", "cafe", 1},
      {"caf\xe9", "cafes", -1},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(compare(c.b, c.a), -c.order) << c.b << " / " << c.a;
    int system = 0;
    if (c.wine == nullptr && kx::platform::systemCompareTextNoCase(c.a, c.b, &system)) {
      EXPECT_EQ((system > 0) - (system < 0), c.order)
          << "the system's order: " << c.a << " / " << c.b;
    }
  }
}

TEST(TextOrder, StopsAtTheLengthWithoutANul) {
  const std::uint8_t a[] = {'A', 'B', 'C', 'D', 'x'};
  const std::uint8_t b[] = {'a', 'b', 'c', 'd', 'y'};
  EXPECT_EQ(compareText1252(a, 4, b, 4), 0);
  EXPECT_NE(compareText1252(a, 5, b, 5), 0);
}

}  // namespace
}  // namespace kx::kxdb::test
