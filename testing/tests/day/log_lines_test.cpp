// Day files read back for a person: plain and scrambled lines, a damaged
// file, and lines split by their layout.
#include "kx/testing/day/log_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "kx/logrecord/record_codec.h"

namespace {

using kx::testing::day::describeLogLine;
using kx::testing::day::readLogLines;

// A type 2 line: header, then code (61), operator (112) and amount (204).
const std::string kSale = "02000012000300100717122611420001230000010000002490";

// Checks how a day file's bytes become lines and how a line becomes readable text. This helper
// makes scrambled lines from plain ones, so the reader's tests can mix both kinds and cut them at
// chosen places. The encoded record already ends with one end byte, and the byte added here is the
// second that the reader asks for. The string is built with its length, so a zero byte in the
// record would not cut it short.
std::string scrambled(const std::string& line) {
  std::array<std::uint8_t, 4096> compacted{}, record{};
  const std::size_t n = kx::logrecord::encodeRecord(line, kx::logrecord::recordKey(1234),
                                                    compacted.data(), record.data(), 4096);
  EXPECT_GT(n, 0u);
  return std::string(reinterpret_cast<const char*>(record.data()), n) + '\x01';
}

TEST(LogLinesTest, PlainAndScrambledLinesWithTheirPositions) {
  const std::string first = scrambled(kSale);
  // The lines differ in kind and in how they end: a scrambled line has its two end bytes, a plain
  // one its CR LF. Changing the first two digits gives the third line another type at the same
  // length.
  const std::string bytes = first + kSale + "\r\n" + scrambled("15" + kSale.substr(2));
  const auto read = readLogLines(bytes);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.lines.size(), 3u);
  EXPECT_TRUE(read.lines[0].scrambled);
  EXPECT_EQ(read.lines[0].text, kSale);
  EXPECT_EQ(read.lines[0].position, 0u);
  EXPECT_FALSE(read.lines[1].scrambled);
  EXPECT_EQ(read.lines[1].position, first.size());
  // The plain line takes 50 characters and its CR LF 2, so the third line starts 52 bytes after
  // the second.
  EXPECT_EQ(read.lines[2].position, first.size() + kSale.size() + 2);
  EXPECT_EQ(read.lines[2].text.substr(0, 2), "15");
}

struct Damage {
  const char* name;
  std::string bytes;
  const char* error;
};

// GoogleTest finds this by the type's namespace, so it must stay beside Damage. It prints the name
// in place of the raw bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class DamagedFiles : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFiles, StopAtTheDamageAndSayWhere) {
  const auto read = readLogLines(GetParam().bytes);
  EXPECT_EQ(read.error, GetParam().error);
}

// The byte in each message is where the damaged line starts, not where it breaks off. The torn
// line follows 50 characters and a CR LF, hence byte 52.
INSTANTIATE_TEST_SUITE_P(
    Day, DamagedFiles,
    ::testing::Values(Damage{"TornPlainLine", kSale + "\r\n" + kSale.substr(0, 10),
                             "a line without its CR LF at byte 52"},
                      Damage{"ScrambledWithoutEnd", std::string("\xFF\x41\x42\x43", 4),
                             "a scrambled line without its end at byte 0"},
                      Damage{"ScrambledWithOneEndByte",
                             scrambled(kSale).substr(0, scrambled(kSale).size() - 1),
                             "a scrambled line without its second end byte at byte 0"},
                      Damage{"BadCheck", std::string("\xFF\x41\x20\x55\x01\x01", 6),
                             "a scrambled line that does not decode at byte 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLinesTest, DescribesHeaderAndSetFieldsByTheirOffsets) {
  // The header takes 28 characters, 02 000012 0003 001 007 171226 1142, and the fields follow as
  // 000123, 000001 and 0000002490, the last read as 24,90.
  EXPECT_EQ(describeLogLine(kSale),
            "type 02 | 000012/0003 | register 001/007 | 17/12/26 11:42 | 61=123 112=1 204=24,90");
  // A negative amount keeps its sign; a zero amount is left out.
  EXPECT_EQ(describeLogLine("14000000000000100017122611420000010000000000"),
            "type 14 | 000000/0000 | register 001/000 | 17/12/26 11:42 | 112=1");
  // The sign uses up one of the amount's ten characters: -000001250 is read as -12,50.
  EXPECT_EQ(describeLogLine("1400000000000010001712261142000001-000001250"),
            "type 14 | 000000/0000 | register 001/000 | 17/12/26 11:42 | 112=1 220=-12,50");
}

// A line that cannot be split in full comes back unchanged, never half described. The cut at 40
// keeps the header's 28 characters and two fields of 6, and loses only the amount.
TEST(LogLinesTest, LinesWithoutALayoutAreShownAsTheyAre) {
  EXPECT_EQ(describeLogLine("0200001"), "0200001");
  EXPECT_EQ(describeLogLine("2000000000000010001712261142XYZ"), "2000000000000010001712261142XYZ");
  // Shorter than its type's layout.
  EXPECT_EQ(describeLogLine(kSale.substr(0, 40)), kSale.substr(0, 40));
}

}  // namespace
