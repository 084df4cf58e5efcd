// oplogstd's line layouts: a golden line for every record type, the edge
// cases of the field kinds, and the texts and amounts that must not break a
// line or the record around them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "kx/oplog/record_fields.h"
#include "record_filler.h"
#include "std_line_format.h"

namespace kx::oplog::stdlog {
namespace {

using kx::oplog::testing::fillTraceable;

constexpr REGDATA kToday{2026, 12, 17};

std::string build(REGLOG& record, bool internalCode = false) {
  LineOptions options;
  options.internalCode = internalCode;
  options.today = kToday;
  char line[kLineBuffer];
  const std::size_t n = buildLine(record, options, line);
  return std::string(line, n);
}

// The line without its CR LF (which every line must end with).
std::string text(REGLOG& record, bool internalCode = false) {
  const std::string line = build(record, internalCode);
  EXPECT_GE(line.size(), 2u);
  if (line.size() < 2) return line;
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  return line.substr(0, line.size() - 2);
}

struct Golden {
  int type;
  const char* line;
};

// Each field shows the offset it came from (see record_filler.h), written
// by hand from the layouts; the header reads 381924 6152 456 789 27 11 94 63
// 50 after the type.
const Golden kGolden[] = {
    {1,
     "013819246152456789271194635000d112000002042500000000054825h644      e584                g605"
     "                2"},
    {2, "0238192461524567892711946350000a6100d1120000020425"},
    {3, "0338192461524567892711946350000a6100d112"},
    {4,
     "043819246152456789271194635000d1125826936937140000000005482500000000055625171226000002202500"
     "00023625000002282500000252255162000004442500000452250000042825000003722500000380250000038825"
     "00000396250000040425e584                7384"},
    {5, "053819246152456789271194635000d1120000021225"},
    {6, "063819246152456789271194635000d11200000260250000026825000002762500000284250000029225"},
    {7, "07381924615245678927119463500000000000000a6112000000000000e584738849500000c9500000i664j6"},
    {8,
     "0838192461524567892711946350734681350000000000000a61000000000000m788n813    0000000000k773"},
    {9,
     "09381924615245678927119463500000000000000a614715820000022025q 14000c950000023625000002282590"
     "0000204252468516273840000031625H000000h64400000420254842"},
    {10, "1038192461524567892711946350250000000000000a610000022025000000000015039500d112"},
    {11,
     "113819246152456789271194635000d1121627380000022025000002442500000236250000022825000004842500"
     "0004922524680000021225"},
    {12,
     "12381924615245678927119463502536000000000000000000000000000000000a6100000220257384849510000c"
     "951503950000d1121627"},
    {13,
     "13381924615245678927119463500000000000000a61000000000015039595137900000220250000032425000004"
     "84250000049225"},
    {14, "143819246152456789271194635000d1120000022025"},
    {15, "153819246152456789271194635000d112a61             "},
    {16, "163819246152456789271194635000d112a61             "},
    {17, "173819246152456789271194635000d1120000022025"},
    {18, "18381924615245678927119463502500000220250000000000000a6100d112"},
    {19,
     "1938192461524567892711946350253695130000000220250000d1120000000000000a6173815039500000c95"},
    {25, "2538192461524567892711946350000002202573849500d112"},
    {26, "26381924615245678927119463500000000000000a614715820000022025q 14000c959"},
    {28,
     "283819246152456789271194635038273849582738498259361479361472581627384900d1120000000220250000"
     "00026025"},
    {29, "293819246152456789271194635038273849"},
    {31,
     "313819246152456789271194635000000220251400d112a0738495162150395h644                         "
     "                                                   "},
    {32,
     "32381924615245678927119463502536000000000000000000000000000000000a6100000220257384849510000c"
     "951503950000d1121627"},
    {33,
     "33381924615245678927119463500000000000000a6112000000000000e584738849500000c9500000i664j6"},
    {34,
     "34381924615245678927119463500000000000000a614715820000022025q 14000c950000023625000002282590"
     "0000204252468516273840000031625H000000h64400000420254842"},
    {35,
     "353819246152456789271194635000d1121627380000022025000002442500000236250000022825000004842500"
     "0004922524680000021225"},
    {36,
     "36381924615245678927119463502536000000000000000000000000000000000a6100000220257384849510000c"
     "951503950000d1121627"},
    {37, "3738192461524567892711946350000002202573849500d112"},
    {38, "38381924615245678927119463500000000000000a614715820000022025q 14000c959"},
};

TEST(StdLineFormat, GoldenLineOfEveryRecordType) {
  for (const Golden& g : kGolden) {
    auto record = std::make_unique<REGLOG>();
    fillTraceable(*record, g.type);
    const std::string line = text(*record);
    EXPECT_EQ(line, g.line) << "type " << g.type;
    EXPECT_EQ(line.size(), layoutOf(g.type).length) << "type " << g.type;
  }
}

TEST(StdLineFormat, EveryLayoutCoversItsLineWithoutGaps) {
  for (const Golden& g : kGolden) {
    const Layout layout = layoutOf(g.type);
    std::string covered(layout.length, '.');
    for (const auto& fields : {headerFields(), layout.fields}) {
      for (const Field& f : fields) {
        ASSERT_LE(f.position + f.width, layout.length) << "type " << g.type;
        for (int i = 0; i < f.width; ++i) {
          EXPECT_EQ(covered[f.position + i], '.')
              << "type " << g.type << " overlap at " << f.position + i;
          covered[f.position + i] = '#';
        }
      }
    }
    EXPECT_EQ(covered, std::string(layout.length, '#')) << "type " << g.type;
  }
}

TEST(StdLineFormat, TypesWithoutALineWriteNothingAndLeaveTheRecord) {
  for (const int type : {0, 20, 21, 22, 23, 24, 27, 30, 39, 40, 1000, -1, -9}) {
    auto record = std::make_unique<REGLOG>();
    fillTraceable(*record, type);
    const REGLOG before = *record;
    EXPECT_EQ(build(*record), "") << "type " << type;
    EXPECT_EQ(std::memcmp(&before, record.get(), sizeof before), 0) << "type " << type;
  }
}

struct FieldCase {
  const char* name;
  int type;
  void (*fill)(REGLOG&);
  std::size_t position;
  std::string expected;
};

REGLOG* blank(int type) {
  static REGLOG record;
  std::memset(&record, 0, sizeof record);
  setRecordInt(record, 0, type);
  return &record;
}

TEST(StdLineFormat, FieldKinds) {
  const FieldCase cases[] = {
      {"R pads a short text with zeros", 2, [](REGLOG& r) { setRecordText(r, 61, "123", 17); }, 28,
       "000123"},
      {"L pads with blanks", 15, [](REGLOG& r) { setRecordText(r, 61, "AB", 17); }, 34,
       "AB              "},
      {"R keeps the first characters of a long text", 2,
       [](REGLOG& r) { setRecordText(r, 61, "ABCDEFGH", 17); }, 28, "ABCDEF"},
      {"D: negative amount", 5, [](REGLOG& r) { setRecordDouble(r, 212, -12.5); }, 34,
       "-000001250"},
      {"D: an amount too wide keeps its first digits", 5,
       [](REGLOG& r) { setRecordDouble(r, 212, 123456789012.0); }, 34, "1234567890"},
      {"D: NaN writes zeros", 5,
       [](REGLOG& r) { setRecordDouble(r, 212, std::numeric_limits<double>::quiet_NaN()); }, 34,
       "0000000000"},
      {"D: infinity writes zeros", 5,
       [](REGLOG& r) { setRecordDouble(r, 212, -std::numeric_limits<double>::infinity()); }, 34,
       "0000000000"},
      {"N: a negative integer prints unsigned, first digits", 29,
       [](REGLOG& r) { setRecordInt(r, 172, -1); }, 30, "429496"},
      {"X from a digit", 26, [](REGLOG& r) { setRecordText(r, 129, "7", 3); }, 60, "07"},
      {"X from a letter", 26, [](REGLOG& r) { setRecordText(r, 129, "A", 3); }, 60, "A "},
      {"X from an empty text", 26, [](REGLOG&) {}, 60, "  "},
      {"H from 11", 9, [](REGLOG& r) { setRecordInt(r, 580, 11); }, 123, "B"},
      {"H from 9", 9, [](REGLOG& r) { setRecordInt(r, 580, 9); }, 123, "9"},
      {"H below the blank", 9, [](REGLOG& r) { setRecordInt(r, 580, -40); }, 123, "0"},
      {"H wrapping to a control byte", 9, [](REGLOG& r) { setRecordInt(r, 580, 10 + 191); }, 123,
       "0"},
  };
  for (const FieldCase& c : cases) {
    REGLOG* record = blank(c.type);
    c.fill(*record);
    const std::string line = text(*record);
    ASSERT_GE(line.size(), c.position + c.expected.size()) << c.name;
    EXPECT_EQ(line.substr(c.position, c.expected.size()), c.expected) << c.name;
  }
}

TEST(StdLineFormat, ControlBytesInATextBecomeBlanks) {
  // CR, LF and the record end byte would split the line when it is read back.
  REGLOG* record = blank(12);
  setRecordText(*record, 61,
                std::string("A\rB\nC\x01"
                            "D\tE"),
                17);
  setRecordText(*record, 95,
                std::string("\x1a"
                            "x"),
                17);
  const std::string line = text(*record);
  EXPECT_EQ(line.substr(32, 36), std::string(27, '0') + "A B C D E");
  EXPECT_EQ(line.substr(87, 7), "00000 x");
  EXPECT_EQ(line.find_first_of(std::string("\r\n\x01\0", 4)), std::string::npos);
}

TEST(StdLineFormat, TextsAreNotReadPastTheRecord) {
  // The last texts of the record without their NUL: the line takes what the
  // record holds and nothing after it (the sanitizer run sees any overread).
  auto record = std::make_unique<REGLOG>();
  std::memset(record.get(), 'z', sizeof *record);
  setRecordInt(*record, 0, 8);
  const std::string line = text(*record);
  EXPECT_EQ(line.substr(68, 8), "zzzzzzzz");
  EXPECT_EQ(line.substr(76, 14), "zzzzzzzzzzzzzz");
}

TEST(StdLineFormat, OperatorTextOverTheShortTextStaysInItsSlot) {
  for (const int type : {7, 33}) {
    REGLOG* record = blank(type);
    setRecordText(*record, 584, "ABCDEFGHIJKLMNOPQRST", 21);
    setRecordText(*record, 95, "next", 17);
    const std::string line = text(*record);
    EXPECT_EQ(recordInt(*record, 568), 2) << type;
    EXPECT_EQ(recordText(*record, 78), "ABCDEFGHIJKLMNOP") << type;
    EXPECT_EQ(recordText(*record, 95), "next") << "the byte after the slot was overwritten";
    EXPECT_EQ(line.substr(45, 17), "2ABCDEFGHIJKLMNOP");
    EXPECT_EQ(line.substr(69, 8), "0000next");
  }
}

TEST(StdLineFormat, EmptyOperatorTextLeavesTheRecord) {
  REGLOG* record = blank(7);
  setRecordText(*record, 78, "short", 17);
  setRecordInt(*record, 568, 1);
  const std::string line = text(*record);
  EXPECT_EQ(recordInt(*record, 568), 1);
  EXPECT_EQ(line.substr(45, 17), "100000000000short");
}

TEST(StdLineFormat, RecordAdjustmentsOfTypes4And13) {
  REGLOG* record = blank(4);
  text(*record);
  EXPECT_EQ(recordInt(*record, 564), 17);
  EXPECT_EQ(recordInt(*record, 568), 12);
  EXPECT_EQ(recordInt(*record, 572), 26);

  record = blank(13);
  setRecordInt(*record, 572, 2031);
  EXPECT_EQ(text(*record).substr(64, 2), "31");
  EXPECT_EQ(recordInt(*record, 572), 31);
}

TEST(StdLineFormat, InternalCodeReplacesTheSaleCodeForTheLineOnly) {
  for (const int type : {9, 34}) {
    REGLOG* record = blank(type);
    setRecordText(*record, 61, "7891234567890", 17);
    setRecordInt(*record, 192, 4711);
    EXPECT_EQ(text(*record, true).substr(28, 16), "0000000000004711") << type;
    EXPECT_EQ(recordText(*record, 61), "7891234567890");
    EXPECT_EQ(text(*record, false).substr(28, 16), "0007891234567890");

    // Without an internal code the sale code stays.
    setRecordInt(*record, 192, 0);
    EXPECT_EQ(text(*record, true).substr(28, 16), "0007891234567890");
  }
  // Other types never take it.
  REGLOG* record = blank(26);
  setRecordText(*record, 61, "55", 17);
  setRecordInt(*record, 192, 4711);
  EXPECT_EQ(text(*record, true).substr(28, 16),
            "00000000000000"
            "55");
}

}  // namespace
}  // namespace kx::oplog::stdlog
