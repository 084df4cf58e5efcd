// The ST frames: the request bytes, the sequence character and the reply
// body's runs and checks.
#include <gtest/gtest.h>

#include <string>

#include "kx/ecfst100/blocks.h"
#include "kx/ecfst100/link.h"

namespace kx::ecfst100 {
namespace {

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Sequence, StartsAtBlankSkipsStarAndWraps) {
  EXPECT_EQ(NextSequence(0), 0x20);
  EXPECT_EQ(NextSequence(0x20), 0x21);
  EXPECT_EQ(NextSequence(')'), '+');
  EXPECT_EQ(NextSequence(0xFE), 0xFF);
  EXPECT_EQ(NextSequence(0xFF), ' ');
  // Never '*' nor a control character, whatever it starts from.
  std::uint8_t s = 0;
  for (int i = 0; i < 600; ++i) {
    s = NextSequence(s);
    ASSERT_NE(s, '*');
    ASSERT_GE(s, 0x20);
  }
}

TEST(RequestFrame, BytesAndSum) {
  const Bytes f = RequestFrame(0x20, 2, "1,000|55");
  const Bytes body = B("\x02 02|1,000|55\x03");
  ASSERT_EQ(f.size(), body.size() + 1);
  EXPECT_EQ(f.substr(0, body.size()), body);
  // The sum of every byte from STX to ETX, modulo 256, worked by hand.
  EXPECT_EQ(f.back(), 0xD6);
  // Without parameters there is no '|'.
  EXPECT_EQ(RequestFrame('!', 15, ""), B("\x02!15\x03\x8C"));
}

TEST(RequestFrame, LongParametersAreCut) {
  const std::string params(3000, 'A');
  const Bytes f = RequestFrame(0x20, 25, params);
  EXPECT_EQ(f.size(), 1 + 1 + 2 + 1 + kParamsMax + 1 + 1);
}

struct BodyCase {
  const char* name;
  Bytes raw;         // the body bytes as sent, before ETX
  bool good;         // with the right sum
  std::size_t size;  // expanded size when good
};

TEST(BodyDecoder, RunsAndChecks) {
  const Bytes header =
      B(" 34+0000CA\x80\x80"
        "000");
  const BodyCase cases[] = {
      {"plain", header, true, 15},
      {"run of six", header + B("A\x1B\x24"), true, 21},
      {"count 0x1F repeats nothing", header + B("A\x1B\x1F"), true, 16},
      {"count below 0x1F", header + B("A\x1B\x10"), false, 0},
      {"run before any byte", B("\x1B\x24") + header, false, 0},
      {"ends inside a run", header + B("A\x1B"), false, 0},
      {"under the header", B(" 02+0000"), false, 0},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    BodyDecoder d;
    unsigned sum = kStx;
    for (const std::uint8_t b : c.raw) {
      d.feed(b);
      sum += b;
    }
    const auto right = static_cast<std::uint8_t>(sum + kEtx);
    EXPECT_EQ(d.good(right), c.good);
    EXPECT_FALSE(d.good(static_cast<std::uint8_t>(right + 1)));
    if (c.good) {
      EXPECT_EQ(d.body.size(), c.size);
    }
  }
}

TEST(BodyDecoder, RunExpandsTheLastByte) {
  BodyDecoder d;
  for (const std::uint8_t b : B("A\x1B\x24")) d.feed(b);
  EXPECT_EQ(d.body, B("AAAAAA"));
}

TEST(BodyDecoder, NothingPastTheReplyBuffer) {
  BodyDecoder d;
  for (std::size_t i = 0; i < kReplyMax + 10; ++i) d.feed('x');
  EXPECT_EQ(d.body.size(), kReplyMax);
  // A run that would pass the end is dropped whole.
  BodyDecoder e;
  for (std::size_t i = 0; i < kReplyMax - 3; ++i) e.feed('y');
  e.feed(kEsc);
  e.feed(0x30);
  EXPECT_EQ(e.body.size(), kReplyMax - 3);
}

TEST(Blocks, FieldsAndParameters) {
  const std::string block =
      std::string("000000000000123456") + "00003" + "30/12/2025 " + "23:59:58V ";
  EXPECT_DOUBLE_EQ(AmountAt(block, 0, 18), 1234.56);
  EXPECT_EQ(NumberAt(block, 18, 5), 3u);
  const REGDATA d = DateAt(block, 23, 11);
  EXPECT_EQ(d.day, 30);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 2025);
  bool daylight = false;
  const REGHORA t = TimeAt(block, 34, 10, &daylight);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 58);
  EXPECT_TRUE(daylight);
  EXPECT_EQ(DateAt("01/02/26", 0, 8).year, 2026);
  // A damaged date or time field of many digits reads as some wrong value,
  // never as an overflow (which the sanitizer build stops at).
  EXPECT_EQ(DateAt("99999999999", 0, 11).day, static_cast<std::uint8_t>(99999));
  EXPECT_NE(TimeAt("9999999999", 0, 10, nullptr).hour, 99);
  EXPECT_EQ(TextAt(block, 500, 4), "");
  EXPECT_EQ(Amount(12.5), "12,50");
  EXPECT_EQ(Amount(1.5, 3), "1,500");
  EXPECT_EQ(TaxRate('T', 18), "T18,00%");
  EXPECT_EQ(TaxRate('T', 7), "T7,00%");
  EXPECT_EQ(DateParam(1, 2, 2026), "01/02/2026");
  std::string p;
  AddParam(p, "a");
  AddParam(p, "");
  AddParam(p, "b");
  EXPECT_EQ(p, "a||b");
}

}  // namespace
}  // namespace kx::ecfst100
