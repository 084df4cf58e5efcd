// oploggen's lines as they reach the day file: a golden line for every
// mapped record type, written by hand from the generic layout, and what the
// module leaves in the caller's record.
#include <vector>

#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

constexpr std::size_t kLength = 83;

// The header every line starts with: the written type, number 1 (4), the
// second number 7, register 1, year, month, day, hour and minute.
std::string header(const char* type) {
  return std::string(type) +
         "000004"
         "007"
         "001"
         "261217"
         "1030";
}

// A whole expected line: the header, the body from position 24, and the
// zeros the line was filled with.
std::string expected(const char* type, const std::string& body, std::size_t /*lineNumber*/) {
  return zeroFilled(header(type) + body, kLength);
}

// B: the operator text left-aligned in blanks.
const std::string kType7Body = std::string(
                                   "0000000000000t61"
                                   "1"
                                   "1"
                                   "0196") +
                               "t584" + std::string(14, ' ') + "0000000000000t78";
const std::string kType9Body =
    "0008"
    "0000000000t61"
    "0000144"
    "0000024425"
    "0000023625"
    "5"
    "q"
    "00000t95"
    "13";
const std::string kType12Body =
    "13"
    "14"
    "0000022025"
    "0000000000000t61"
    "192"
    "000t78"
    "0000t112"
    "0000t95"
    "00196";

// Each field reads its own offset (see record_filler.h).
const Golden kGolden[] = {
    {1,
     {{"01",
       "0000t112"
       "0000020425"}}},
    {2,
     {{"25",
       "00000t61"
       "0000t112"}}},
    {3,
     {{"26",
       "00000t61"
       "0000t112"}}},
    {4,
     {{"11",
       "0000t112"
       "000156"
       "0000022025"
       "000168"
       "0000023625"
       "0000025225"},
      {"12",
       "00000000054825"
       "00000000055625"
       "000148"
       "000152"
       "0000049225"}}},
    {5,
     {{"24",
       "0000021225"
       "0000t112"}}},
    {6,
     {{"23",
       "0000026025"
       "0000026825"
       "0000027625"
       "0000028425"
       "0000029225"
       "0000t112"}}},
    {7, {{"02", kType7Body}}},
    {9, {{"06", kType9Body}}},
    // The last field, 8 wide at 76, keeps the 7 positions left on the line.
    {10,
     {{"10",
       "0000022025"
       "00000t61"
       "0000000000000t78"
       "0000t112"
       "13"
       "00000t95"
       "0000015"}}},
    {11,
     {{"07",
       "0000022025"
       "0000049225"
       "0000023625"
       "0000030025"
       "00000t61"
       "0000t112"}}},
    {12, {{"08", kType12Body}}},
    {14,
     {{"09",
       "0000022025"
       "0000t112"}}},
    {18,
     {{"21",
       "0000t112"
       "13"
       "0000022025"
       "0000000000000t61"}}},
    // 54:3 lands inside the 16-wide code at 50.
    {19,
     {{"22",
       "13"
       "14"
       "56"
       "56"
       "0000022025"
       "0000t112"
       "0000"
       "192"
       "000000t61"
       "000"
       "000t78"
       "00000t95"}}},
    {20,
     {{"14",
       "13"
       "14"
       "0000022025"
       "000192"}}},
    {22, {{"98", "0000t112"}}},
    {23, {{"99", "0000t112"}}},
    {33, {{"31", kType7Body}}},
    {34, {{"32", kType9Body}}},
    {36, {{"34", kType12Body}}},
};

TEST_F(OplogGenTest, EveryMappedTypeWritesItsGoldenLines) {
  start();
  ASSERT_EQ(open(), 0);
  std::vector<std::string> want;
  ASSERT_NO_FATAL_FAILURE(writeGoldens(kGolden, want, expected));
  // Type 13's fields lie over the header and overwrite it.
  REGLOG record;
  fillTraceable(record, 13);
  ASSERT_EQ(write(1, record), 0);
  want.push_back(std::string("13") +
                 "0000000000000t61"
                 "t780000000000000"
                 "0000048425" +
                 std::string(39, '0'));

  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_NO_FATAL_FAILURE(expectLines(day, want));
  for (const auto& line : day.lines) EXPECT_EQ(line.text.size(), kLength);
}

TEST_F(OplogGenTest, TypesOutsideTheMapWriteNothingAndKeepTheirNumber) {
  start();
  ASSERT_EQ(open(), 0);
  expectNoLinesFor({0, 8, 15, 16, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32, 39, 40, -1},
                   [](const REGLOG& record) {
                     EXPECT_EQ(record.Position, 0) << "the record is still completed";
                     EXPECT_EQ(record.Day, 17);
                   });
}

TEST_F(OplogGenTest, MappedTypesWithoutFieldsLeaveTheirMappedNumber) {
  start();
  ASSERT_EQ(open(), 0);
  const std::pair<int, int> cases[] = {{17, 5}, {35, 33}, {37, 35}, {38, 36}};
  for (const auto& [given, mapped] : cases) {
    auto record = recordOfType(given);
    EXPECT_EQ(write(1, *record), 0);
    EXPECT_EQ(record->Type, mapped) << "type " << given;
  }
  EXPECT_TRUE(linesOf(logFile("caixa001", "261217")).lines.empty());
}

TEST_F(OplogGenTest, TheCounterNumbersTheLinesAndTypeFourTakesTwo) {
  start("UsaContador=1\r\n");
  ASSERT_EQ(open(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  ASSERT_EQ(write(1, record), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  ASSERT_EQ(day.lines.size(), 3u);
  const char* counters[] = {"000001", "000002", "000003"};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(day.lines[i].text.size(), 89u);
    EXPECT_EQ(day.lines[i].text.substr(83), counters[i]);
  }
  EXPECT_EQ(day.lines[0].text.substr(0, 2), "11");
  EXPECT_EQ(day.lines[1].text.substr(0, 2), "12");
  EXPECT_EQ(day.lines[2].position, 182u);
}

TEST_F(OplogGenTest, TypeTenNeverWritesPastItsLine) {
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "with counter" : "without counter");
    start(counted ? "UsaContador=1\r\n" : "");
    ASSERT_EQ(open(), 0);
    auto record = recordOfType(10);
    setRecordInt(*record, 152, 12345678);
    ASSERT_EQ(write(1, *record), 0);
    const std::string bytes = logs_.read(dayFileName("caixa001", "261217"));
    // Position 83 holds what comes after the field: the counter, or the CR.
    EXPECT_EQ(bytes.substr(76), counted ? "1234567000001\r\n" : "1234567\r\n");
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogGenTest, TheInternalCodeStandsForTheSaleCodeOnlyInItsLine) {
  start("UsaCodigoInterno=1\r\n");
  ASSERT_EQ(open(), 0);
  for (const int type : {9, 34, 2}) {
    auto record = recordOfType(type);
    setRecordText(*record, 61, "789", 17);
    setRecordInt(*record, 192, 4321);
    ASSERT_EQ(write(1, *record), 0);
    EXPECT_EQ(recordText(*record, 61), "789");
  }
  auto noCode = recordOfType(9);
  setRecordText(*noCode, 61, "789", 17);
  ASSERT_EQ(write(1, *noCode), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 4u);
  EXPECT_EQ(day.lines[0].text.substr(28, 13), "0000000004321");
  EXPECT_EQ(day.lines[1].text.substr(28, 13), "0000000004321");
  EXPECT_EQ(day.lines[2].text.substr(24, 8), "00000789") << "only the sale lines";
  EXPECT_EQ(day.lines[3].text.substr(28, 13), "0000000000789") << "a code of 0 is not used";
}

TEST_F(OplogGenTest, AnEmptyOperatorTextLeavesItsFieldAtZeros) {
  start();
  ASSERT_EQ(open(), 0);
  auto record = recordOfType(7);
  ASSERT_EQ(write(1, *record), 0);
  setRecordText(*record, 584, "ANA", 21);
  ASSERT_EQ(write(1, *record), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 2u);
  EXPECT_EQ(day.lines[0].text.substr(46, 18), std::string(18, '0'));
  EXPECT_EQ(day.lines[1].text.substr(46, 18), "ANA" + std::string(15, ' '));
}

TEST_F(OplogGenTest, TheWorkingDateIsAnOpenBlocksRegdata) {
  start();
  OpenArgs args = defaults();
  args.workingDate = REGDATA{2026, 12, 16};
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261216")).lines.size(), 1u);

  // Day 0 means today, as does a zero value.
  ABRELOG date{};
  setBlockDate(date, REGDATA{2026, 12, 0}, DateBytes::kRegdata);
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 1u);
  setBlockDate(date, REGDATA{2026, 12, 20}, DateBytes::kRegdata);
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261220")).lines.size(), 1u);
}

}  // namespace
}  // namespace kx::oplog::testing
