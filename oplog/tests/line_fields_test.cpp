// The field kinds of the fixed-line layouts, each against the line it must
// leave: what a longer text keeps, the date and year kinds, fields that
// reach past their line, and front-end bytes that must not break a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "fixed_line.h"
#include "kx/oplog/record_fields.h"
#include "line_fields.h"

namespace kx::oplog {
namespace {

// Tests of the field writer, fixed-line builder and working-date reader behind the fixed-line log
// layouts. A zeroed record gets values by byte offset, one field description of position, width,
// kind and record offset is written on a line of zeros, and the resulting text is compared.
// Because the untouched positions are compared too in the table of cases, a field that spills
// outside its width fails there. The later tests cover control bytes, texts without a terminator,
// the order in which a whole line is composed, and the date bytes of an open block.
std::unique_ptr<REGLOG> emptyRecord() {
  auto r = std::make_unique<REGLOG>();
  std::memset(r.get(), 0, sizeof *r);
  return r;
}

// One field written on a line of `length` '0's.
std::string written(const REGLOG& record, const Field& field, TextEnd keep = TextEnd::kFirst,
                    std::size_t length = 20) {
  // The zeros stand for a line already filled before its fields are written. They make a field
  // that leaves its positions alone look different from one that writes blanks.
  std::string line(length, '0');
  FieldSource source{record, keep};
  // The value only shows through a kCounter field; six positions from 14 turn it into 000042 at
  // the end of the line.
  source.counter = 42;
  // The span covers just the one field and borrows it, so a temporary passed by a caller only has
  // to live until this call returns, which it does within the caller's full expression.
  writeFields(line.data(), line.size(), std::span<const Field>(&field, 1), source);
  return line;
}

// One row of the table: `fill` prepares a zeroed record, then `field` and `keep` decide what is
// written. A null `line` means the exact digits are left open and only the bounds and the
// character set are checked.
struct Case {
  const char* name;
  std::function<void(REGLOG&)> fill;
  Field field;
  TextEnd keep;
  const char* line;  // 20 positions
};

TEST(LineFields, FieldKinds) {
  // Returns a filler that puts the text at offset 61. It captures the pointer and not the
  // characters, which works because the rows pass string literals, and those outlive the table.
  const auto text = [](const char* t) { return [t](REGLOG& r) { setRecordText(r, 61, t, 21); }; };
  // Each field reads as position, width, kind, record offset. For example {2, 4, kRight, 61} with
  // ABCDEFGHIJ covers positions 2 to 5, giving ABCD or GHIJ depending on the end kept. A date text
  // is day, month, two-digit year: 01028099 uses 010280, becomes 19800201, and the trailing 99 is
  // ignored. A six-wide number 123456 at position 16 has four positions left and keeps 1234, its
  // leading digits.
  const Case cases[] = {
      {"R keeps the first characters",
       text("ABCDEFGHIJ"),
       {2, 4, FieldKind::kRight, 61},
       TextEnd::kFirst,
       "00ABCD00000000000000"},
      {"R keeps the last characters",
       text("ABCDEFGHIJ"),
       {2, 4, FieldKind::kRight, 61},
       TextEnd::kLast,
       "00GHIJ00000000000000"},
      {"R pads with zeros on the left",
       text("AB"),
       {2, 4, FieldKind::kRight, 61},
       TextEnd::kLast,
       "0000AB00000000000000"},
      {"L keeps the last characters",
       text("ABCDEFGHIJ"),
       {0, 3, FieldKind::kLeft, 61},
       TextEnd::kLast,
       "HIJ00000000000000000"},
      {"L pads with blanks",
       text("AB"),
       {0, 4, FieldKind::kLeft, 61},
       TextEnd::kLast,
       "AB  0000000000000000"},
      {"Z pads with zeros on the right",
       text("AB"),
       {0, 4, FieldKind::kZeroLeft, 61},
       TextEnd::kFirst,
       "AB000000000000000000"},
      {"Z keeps the first characters",
       text("ABCDEF"),
       {0, 4, FieldKind::kZeroLeft, 61},
       TextEnd::kFirst,
       "ABCD0000000000000000"},
      {"B pads with blanks",
       text("AB"),
       {0, 4, FieldKind::kBlankLeft, 61},
       TextEnd::kFirst,
       "AB  0000000000000000"},
      {"B of an empty text leaves zeros",
       text(""),
       {0, 4, FieldKind::kBlankLeft, 61},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"C is the first character",
       text("XYZ"),
       {1, 1, FieldKind::kChar, 61},
       TextEnd::kFirst,
       "0X000000000000000000"},
      {"C of an empty text is a blank",
       text(""),
       {1, 1, FieldKind::kChar, 61},
       TextEnd::kFirst,
       "0 000000000000000000"},
      {"Y8 of this century",
       text("311225"),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "20251231000000000000"},
      {"Y8 of the last century",
       text("01028099"),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "19800201000000000000"},
      {"Y8 of day 00",
       text("001225"),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"Y8 of a short text",
       text("3112"),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"Y8 of a text not all digits",
       text("31A225"),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"Y8 of an empty text",
       text(""),
       {0, 8, FieldKind::kDateText, 61},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"Y4 of a two-digit year",
       [](REGLOG& r) { setRecordInt(r, 28, 26); },
       {0, 4, FieldKind::kYear, 28},
       TextEnd::kFirst,
       "20260000000000000000"},
      {"Y4 of year 80",
       [](REGLOG& r) { setRecordInt(r, 28, 80); },
       {0, 4, FieldKind::kYear, 28},
       TextEnd::kFirst,
       "19800000000000000000"},
      {"Y4 of a full year",
       [](REGLOG& r) { setRecordInt(r, 28, 2031); },
       {0, 4, FieldKind::kYear, 28},
       TextEnd::kFirst,
       "20310000000000000000"},
      {"the counter",
       [](REGLOG&) {},
       {14, 6, FieldKind::kCounter, 0},
       TextEnd::kFirst,
       "00000000000000000042"},
      {"a field past the line's end keeps what fits",
       [](REGLOG& r) { setRecordInt(r, 4, 123456); },
       {16, 6, FieldKind::kNumber, 4},
       TextEnd::kFirst,
       "00000000000000001234"},
      {"a field wholly past the line writes nothing",
       [](REGLOG& r) { setRecordInt(r, 4, 9); },
       {20, 6, FieldKind::kNumber, 4},
       TextEnd::kFirst,
       "00000000000000000000"},
      {"D too wide keeps its width",
       [](REGLOG& r) { setRecordDouble(r, 204, 1e300); },
       {0, 10, FieldKind::kAmount, 204},
       TextEnd::kFirst,
       nullptr},
      {"D of NaN keeps its width",
       [](REGLOG& r) { setRecordDouble(r, 204, std::numeric_limits<double>::quiet_NaN()); },
       {0, 10, FieldKind::kAmount, 204},
       TextEnd::kFirst,
       nullptr},
      {"D of infinity keeps its width",
       [](REGLOG& r) { setRecordDouble(r, 204, std::numeric_limits<double>::infinity()); },
       {0, 10, FieldKind::kAmount, 204},
       TextEnd::kFirst,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each row keeps values set by an earlier row from reaching this one.
    auto record = emptyRecord();
    c.fill(*record);
    const std::string line = written(*record, c.field, c.keep);
    ASSERT_EQ(line.size(), 20u);
    // The rows without an expected line hold 1e300, NaN and infinity, which have no ordinary
    // ten-digit form.
    if (c.line != nullptr) {
      EXPECT_EQ(line, c.line);
    } else {
      // Whatever the amount shows, it stays in its ten positions, as digits
      // or a sign.
      EXPECT_EQ(line.substr(10), std::string(10, '0'));
      // Besides overflow, this catches a number formatted as text: the letters of nan or inf, an
      // exponent or a decimal point would each be found here.
      EXPECT_EQ(line.find_first_not_of("-0123456789"), std::string::npos) << line;
    }
  }
}

// Lines end in CR LF, so a raw CR or LF inside a text would split one record into two for a reader
// of the file. Each control byte is replaced one for one, which keeps the later characters in
// their positions.
TEST(LineFields, ControlBytesInTextsBecomeBlanks) {
  auto record = emptyRecord();
  // Six bytes for a field six wide: nothing is cut or padded, so the four kinds must all give the
  // same result and differences in their padding cannot hide an error.
  setRecordText(*record, 61, "A\rB\nC\x01", 21);
  for (const FieldKind kind :
       {FieldKind::kRight, FieldKind::kLeft, FieldKind::kZeroLeft, FieldKind::kBlankLeft}) {
    const std::string line = written(*record, {0, 6, kind, 61});
    EXPECT_EQ(line.substr(0, 6), "A B C ") << static_cast<int>(kind);
  }
  // The single-character kind is checked apart from the others, since it takes just the first
  // byte.
  setRecordText(*record, 61, "\t", 21);
  EXPECT_EQ(written(*record, {0, 1, FieldKind::kChar, 61}).substr(0, 1), " ");
}

// Fills the record's last five bytes with no terminator after them, so the end of the record is
// the only thing that can stop the read. Five characters in an eight-wide right field give
// 000ZZZZZ for either end kept, as nothing has to be cut. The date kind gets the same bytes, and
// since they are not digits it leaves zeros.
TEST(LineFields, ATextWithoutItsEndIsReadOnlyToTheRecordsEnd) {
  auto record = emptyRecord();
  const std::size_t offset = kRecordSize - 5;
  std::memset(recordBytes(*record) + offset, 'Z', 5);
  for (const TextEnd keep : {TextEnd::kFirst, TextEnd::kLast}) {
    EXPECT_EQ(written(*record, {0, 8, FieldKind::kRight, static_cast<std::uint16_t>(offset)}, keep)
                  .substr(0, 8),
              "000ZZZZZ");
    EXPECT_EQ(
        written(*record, {0, 8, FieldKind::kDateText, static_cast<std::uint16_t>(offset)}, keep)
            .substr(0, 8),
        "00000000");
  }
}

// Traces a 14-position line. The header puts 07 at 0, the first field puts 0055 at 4, and the
// second puts 0007 at 2, covering positions 4 and 5 but leaving the 55 at 6. Positions 8 and 9
// keep the fill, the trailer puts 0003 at 10, and CR LF follows outside the stated length, for 16
// bytes in all. Reordering the fields would change the result.
TEST(FixedLine, FillsWithZerosAndWritesHeaderFieldsAndTrailerInOrder) {
  auto record = emptyRecord();
  setRecordInt(*record, 0, 7);
  setRecordInt(*record, 4, 55);
  const Field header[] = {{0, 2, FieldKind::kNumber, 0}};
  const Field fields[] = {{4, 4, FieldKind::kNumber, 4}, {2, 4, FieldKind::kNumber, 0}};
  const Field trailer[] = {{10, 4, FieldKind::kCounter, 0}};
  FieldSource source{*record};
  source.counter = 3;
  AppendBuffer out;
  ASSERT_TRUE(appendFixedLine({14, header, trailer}, fields, source, out));
  // The later field overwrites the earlier one where they overlap.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.bytes), out.size),
            "07"
            "0007"
            "55"
            "00"
            "0003"
            "\r\n");
}

TEST(FixedLine, TheWorkingDateIsARegdata) {
  // The year is stored low byte first: 0xEA + 0x07 x 256 = 2026. Month and day take one byte each.
  const std::uint8_t dated[] = {0xEA, 0x07, 12, 16};  // 2026-12-16
  const REGDATA d = regdataWorkingDate(dated);
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 16);
  // Year and month are valid here, so only the zero day can make the result fall back to year 0,
  // the value that means today.
  const std::uint8_t noDay[] = {0xEA, 0x07, 12, 0};
  const std::uint8_t zero[] = {0, 0, 0, 0};
  EXPECT_EQ(regdataWorkingDate(noDay).year, 0) << "day 0 is today";
  EXPECT_EQ(regdataWorkingDate(zero).year, 0);
}

}  // namespace
}  // namespace kx::oplog
