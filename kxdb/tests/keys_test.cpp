// Key order and empty keys by field type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bytes.h"
#include "keys.h"

namespace kx::kxdb::test {
namespace {

// One comparison and its expected sign. `a` and `b` hold raw key bytes, and compareKeys gets only
// their pointers, so each must be at least as wide as `field` says.
struct KeyCase {
  const char* what;
  KeyField field;
  std::string a, b;
  int order;  // sign of compare(a, b)
};

// These builders copy a number's bytes as the host stores them, so the cases count on the key
// layout matching the host's byte order.
std::string i16(std::int16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); }
std::string u16(std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); }
std::string i32(std::int32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<char*>(&v), 4); }
std::string f64(double v) { return std::string(reinterpret_cast<char*>(&v), 8); }
std::string words(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  return u16(a) + u16(b) + u16(c);
}
// Pads with zeros to the full key width, so text("42", 6) is two digits and four NULs; a longer
// text would be cut.
std::string text(const char* t, std::size_t width) {
  std::string s(t);
  s.resize(width, '\0');
  return s;
}

// Reduces a result to -1, 0 or 1, so the cases fix the direction of compareKeys and not its
// magnitude.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Keys, OrderByType) {
  // Pairs are picked so that a wrong reading flips the sign: 65535 read as signed would be -1,
  // below 3, and "100" sorts before "99" as plain text. The word triples compare by total: 1+2+3
  // equals 3+3+0, and 7 beats 1+1+1.
  const KeyCase cases[] = {
      {"signed byte", {1, 1}, "\xff", "\x01", -1},
      {"flag as signed byte", {11, 1}, "\x80", "\x7f", -1},
      {"signed word", {2, 2}, i16(-5), i16(3), -1},
      {"unsigned word", {3, 2}, u16(65535), u16(3), 1},
      {"signed long", {4, 4}, i32(-70000), i32(5), -1},
      {"type 5 as 4", {5, 4}, i32(7), i32(7), 0},
      {"float", {6, 4}, f32(1.5f), f32(-2.0f), 1},
      {"double", {7, 8}, f64(0.25), f64(0.5), -1},
      {"three words by sum", {8, 6}, words(1, 2, 3), words(3, 3, 0), 0},
      {"type 9 as 8", {9, 6}, words(0, 0, 7), words(1, 1, 1), 1},
      {"numeric leading zeros", {10, 6}, text("00042", 6), text("42", 6), 0},
      {"numeric by length", {10, 6}, text("100", 6), text("99", 6), 1},
      {"numeric same length", {10, 6}, text("123", 6), text("124", 6), -1},
      {"text without case", {0, 8}, text("abc", 8), text("ABC", 8), 0},
      {"text filling its width", {0, 4}, std::string("ABCD"), std::string("ABCE"), -1},
      {"unknown type", {42, 3}, "abc", "xyz", 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(sign(compareKeys(c.field, reinterpret_cast<const std::uint8_t*>(c.a.data()),
                               reinterpret_cast<const std::uint8_t*>(c.b.data()))),
              c.order)
        << c.what;
  }
}

TEST(Keys, EmptyKeys) {
  // Minus zero has its sign bit set, so a test for all-zero bytes would miss it. One nonzero word
  // makes a triple non-empty.
  const struct {
    KeyField field;
    std::string key;
    bool empty;
  } cases[] = {
      {{0, 4}, text("", 4), true},      {{0, 4}, text("a", 4), false},
      {{1, 1}, "\x00", true},           {{2, 2}, i16(0), true},
      {{3, 2}, u16(1), false},          {{4, 4}, i32(0), true},
      {{6, 4}, f32(0.0f), true},        {{7, 8}, f64(-0.0), true},
      {{7, 8}, f64(0.1), false},        {{8, 6}, words(0, 0, 0), true},
      {{8, 6}, words(0, 1, 0), false},  {{10, 5}, text("000", 5), true},
      {{10, 5}, text("", 5), true},     {{10, 5}, text("x1", 5), true},
      {{10, 5}, text("010", 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isEmptyKey(c.field, reinterpret_cast<const std::uint8_t*>(c.key.data())), c.empty)
        << c.field.type << " " << c.key;
  }
}

TEST(Keys, BuildingATextKeyStopsAtItsWidth) {
  std::uint8_t key[6];
  // The filler shows whether buildKey writes past the width of 4 in this 6-byte buffer.
  std::memset(key, 0x55, sizeof key);
  buildKey({0, 4}, "ab", key);
  // The explicit length keeps the embedded NULs in the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 6), std::string("ab\0\0\x55\x55", 6));
  // Eight characters fill all four bytes, leaving no terminator, so only four are read back.
  buildKey({0, 4}, "abcdefgh", key);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), "abcd");
}

}  // namespace
}  // namespace kx::kxdb::test
