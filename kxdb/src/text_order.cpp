#include "text_order.h"

#include <array>
#include <cstring>

namespace kx::kxdb {

namespace {

// A character's place: primary weight (0 = ignored altogether), accent
// weight, and up to two primary weights for characters that sort as two
// letters (æ as "ae").
struct Weight {
  std::uint16_t primary = 0;
  std::uint16_t second = 0;  // a second letter's primary weight, or 0
  std::uint8_t accent = 0;
  bool wordMark = false;  // hyphen or apostrophe: weighed only when all else ties
};

constexpr std::uint16_t kPunctuationBase = 0x100;
constexpr std::uint16_t kDigitBase = 0x300;
constexpr std::uint16_t kLetterBase = 0x400;

std::uint16_t letter(char c) { return static_cast<std::uint16_t>(kLetterBase + (c - 'a') * 4); }

struct WeightTable {
  std::array<Weight, 256> weights{};

  void setLetter(std::uint8_t byte, char base, std::uint8_t accent) {
    weights[byte].primary = letter(base);
    weights[byte].accent = accent;
  }

  WeightTable() {
    // Punctuation and symbols, in their sorting order.
    static const std::uint8_t punctuation[] = {
        ' ',  0xA0, '!',  '"',  '#',  '%',  '&',  '(',  ')',  '*',  ',',  '.',  '/',
        ':',  ';',  '?',  '@',  '[',  '\\', ']',  '^',  '_',  '`',  '{',  '|',  '}',
        '~',  0xA1, 0xA6, 0xA8, 0xAF, 0xB4, 0xB8, 0xBF, 0x88, 0x98, 0x91, 0x92, 0x82,
        0x93, 0x94, 0x84, 0x8B, 0x9B, 0xA7, 0xB6, 0xA9, 0xAE, 0xB0, 0x86, 0x87, 0x95,
        0x96, 0x97, 0x85, 0x89, 0xB7, '+',  0xB1, '<',  '=',  '>',  0xAB, 0xBB, 0xAC,
        0xD7, 0xF7, 0xA4, 0xA2, '$',  0xA3, 0xA5, 0x80, 0xB5, 0xBC, 0xBD, 0xBE};
    std::uint16_t next = kPunctuationBase;
    for (std::uint8_t byte : punctuation) weights[byte].primary = next++;
    for (int d = 0; d < 10; ++d)
      weights['0' + d].primary = static_cast<std::uint16_t>(kDigitBase + d);
    weights[0xB9] = {static_cast<std::uint16_t>(kDigitBase + 1), 0, 1, false};
    weights[0xB2] = {static_cast<std::uint16_t>(kDigitBase + 2), 0, 1, false};
    weights[0xB3] = {static_cast<std::uint16_t>(kDigitBase + 3), 0, 1, false};
    for (char c = 'a'; c <= 'z'; ++c) {
      setLetter(static_cast<std::uint8_t>(c), c, 0);
      setLetter(static_cast<std::uint8_t>(c - 'a' + 'A'), c, 0);
    }
    // Accented capitals and small letters share their base letter; the
    // accent weight orders them after it (grave, acute, circumflex, tilde,
    // diaeresis, ring; cedilla and stroke after).
    const char* bases = "aaaaaa?ceeeeiiii?nooooo?ouuuuy??";
    static const std::uint8_t accents[] = {1, 2, 3, 4, 5, 6, 0, 7, 1, 2, 3, 5, 1, 2, 3, 5,
                                           0, 4, 1, 2, 3, 4, 5, 0, 8, 1, 2, 3, 5, 2, 0, 0};
    for (int i = 0; i < 32; ++i) {
      if (bases[i] == '?') continue;
      setLetter(static_cast<std::uint8_t>(0xC0 + i), bases[i], accents[i]);
      setLetter(static_cast<std::uint8_t>(0xE0 + i), bases[i], accents[i]);
    }
    setLetter(0xFF, 'y', 5);
    setLetter(0x9F, 'y', 5);
    setLetter(0x8A, 's', 9);
    setLetter(0x9A, 's', 9);
    setLetter(0x8E, 'z', 9);
    setLetter(0x9E, 'z', 9);
    setLetter(0xD0, 'd', 8);
    setLetter(0xF0, 'd', 8);
    setLetter(0xAA, 'a', 10);
    setLetter(0xBA, 'o', 10);
    weights[0x83] = {letter('f'), 0, 9, false};  // florin
    // Thorn sorts after z.
    weights[0xDE].primary = weights[0xFE].primary = static_cast<std::uint16_t>(letter('z') + 2);
    // Two-letter characters.
    weights[0xC6] = weights[0xE6] = {letter('a'), letter('e'), 0, false};
    weights[0x8C] = weights[0x9C] = {letter('o'), letter('e'), 0, false};
    weights[0xDF] = {letter('s'), letter('s'), 0, false};
    // Trade mark as "tm".
    weights[0x99] = {letter('t'), letter('m'), 0, false};
    // Hyphens and apostrophes.
    weights['-'].wordMark = weights['\''].wordMark = weights[0xAD].wordMark = true;
  }
};

const WeightTable& table() {
  static const WeightTable instance;
  return instance;
}

// Walks one text's weights.
class Reader {
 public:
  Reader(const std::uint8_t* text, std::size_t length) : text_(text) {
    const void* end = std::memchr(text, 0, length);
    length_ = end != nullptr
                  ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - text)
                  : length;
  }
  // The next primary weight, 0 at the end.
  std::uint16_t nextPrimary() {
    if (pendingSecond_ != 0) {
      std::uint16_t w = pendingSecond_;
      pendingSecond_ = 0;
      return w;
    }
    while (at_ < length_) {
      const Weight& w = table().weights[text_[at_++]];
      if (w.primary == 0) continue;
      pendingSecond_ = w.second;
      return w.primary;
    }
    return 0;
  }
  // The next accent weight among the weighed characters, -1 at the end.
  int nextAccent() {
    if (pendingSecond_ != 0) {
      pendingSecond_ = 0;
      return 0;
    }
    while (at_ < length_) {
      const Weight& w = table().weights[text_[at_++]];
      if (w.primary == 0) continue;
      pendingSecond_ = w.second;
      return w.accent;
    }
    return -1;
  }
  // The next word mark's position and byte, -1 at the end.
  int nextMark(std::uint8_t* byte) {
    while (at_ < length_) {
      std::size_t position = at_++;
      if (table().weights[text_[position]].wordMark) {
        *byte = text_[position];
        return static_cast<int>(position);
      }
    }
    return -1;
  }
  void rewind() {
    at_ = 0;
    pendingSecond_ = 0;
  }

 private:
  const std::uint8_t* text_;
  std::size_t length_;
  std::size_t at_ = 0;
  std::uint16_t pendingSecond_ = 0;
};

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int compareText1252(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b,
                    std::size_t bLength) {
  Reader x(a, aLength), y(b, bLength);
  for (;;) {
    std::uint16_t wx = x.nextPrimary(), wy = y.nextPrimary();
    if (wx != wy) return wx < wy ? -1 : 1;
    if (wx == 0) break;
  }
  x.rewind();
  y.rewind();
  for (;;) {
    int ax = x.nextAccent(), ay = y.nextAccent();
    if (ax != ay) return sign(ax - ay);
    if (ax < 0) break;
  }
  x.rewind();
  y.rewind();
  for (;;) {
    std::uint8_t bx = 0, by = 0;
    int px = x.nextMark(&bx), py = y.nextMark(&by);
    if (px < 0 || py < 0) return sign((px >= 0) - (py >= 0));
    // An earlier mark weighs more; between equal places the byte decides.
    if (px != py) return px < py ? 1 : -1;
    if (bx != by) return bx < by ? -1 : 1;
  }
}

}  // namespace kx::kxdb
