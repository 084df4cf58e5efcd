// oploggen's lines as they reach the day file: a golden line for every
// mapped record type, written by hand from the generic layout, and what the
// module leaves in the caller's record.
#include <vector>

#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

// Width of a line without its counter; UsaContador appends 6 digits, which makes 89, and CR LF
// follows in the file.
constexpr std::size_t kLength = 83;

// The lines are whole rows, written by hand from the generic layout: each
// field shows the offset it came from (see record_filler.h). The header
// holds the written type, number 1 (381924), the second number 7, register
// 1, year, month, day, hour and minute; the rest of the line stays at the
// zeros it was filled with.
std::string expected(const char* /*type*/, const std::string& line, std::size_t /*lineNumber*/) {
  // A golden row is already the whole line, so it is returned unchanged; the type and the line
  // number are there for the signature writeGoldens calls.
  return line;
}

// Type 6 writes 260 twice, at the same place. Type 13's fields lie over the
// header and overwrite it. In type 19, 54:3 lands inside the 16-wide code at
// 50. In type 10, the last field, 8 wide at 76, keeps the 7 positions left.
const Golden kGolden[] = {
    {1,
     {{"01",
       "0138192400700126121710300000d112000002042500000000000000000000000000000000000000"
       "000"}}},
    {2,
     {{"25",
       "25381924007001261217103000000a610000d1120000000000000000000000000000000000000000"
       "000"}}},
    {3,
     {{"26",
       "26381924007001261217103000000a610000d1120000000000000000000000000000000000000000"
       "000"}}},
    {4,
     {{"11",
       "1138192400700126121710300000d112714825000002202516273800000236250000025225000000"
       "000"},
      {"12",
       "12381924007001261217103000000000054825000000000556255826936937140000049225000000"
       "000"}}},
    {5,
     {{"24",
       "24381924007001261217103000000212250000d11200000000000000000000000000000000000000"
       "000"}}},
    {6,
     {{"23",
       "233819240070012612171030000002602500000268250000027625000002842500000292250000d1"
       "120"}}},
    {7,
     {{"02",
       "0238192400700126121710300000000000000a61278495e584              0000000000150395"
       "000"}}},
    {9,
     {{"06",
       "06381924007001261217103061520000000000a610471582000002442500000236259q00000c9514"
       "000"}}},
    {10,
     {{"10",
       "103819240070012612171030000002202500000a6100000000001503950000d1122500000c956937"
       "148"}}},
    {11,
     {{"07",
       "073819240070012612171030000002202500000492250000023625000003002500000a610000d112"
       "000"}}},
    {12,
     {{"08",
       "083819240070012612171030253600000220250000000000000a617381503950000d1120000c9584"
       "951"}}},
    {13,
     {{"15",
       "250000000000000a6115039500000000000000048425000000000000000000000000000000000000"
       "000"}}},
    {14,
     {{"09",
       "09381924007001261217103000000220250000d11200000000000000000000000000000000000000"
       "000"}}},
    {18,
     {{"21",
       "2138192400700126121710300000d1122500000220250000000000000a6100000000000000000000"
       "000"}}},
    {19,
     {{"22",
       "2238192400700126121710302536951300000220250000d1120000738000000a6100015039500000"
       "c95"}}},
    {20,
     {{"14",
       "14381924007001261217103025360000022025738495000000000000000000000000000000000000"
       "000"}}},
    {22,
     {{"98",
       "9838192400700126121710300000d112000000000000000000000000000000000000000000000000"
       "000"}}},
    {23,
     {{"99",
       "9938192400700126121710300000d112000000000000000000000000000000000000000000000000"
       "000"}}},
    {33,
     {{"31",
       "3138192400700126121710300000000000000a61278495e584              0000000000150395"
       "000"}}},
    {34,
     {{"32",
       "32381924007001261217103061520000000000a610471582000002442500000236259q00000c9514"
       "000"}}},
    {36,
     {{"34",
       "343819240070012612171030253600000220250000000000000a617381503950000d1120000c9584"
       "951"}}},
};

TEST_F(OplogGenTest, EveryMappedTypeWritesItsGoldenLines) {
  start();
  ASSERT_EQ(open(), 0);
  std::vector<std::string> want;
  // Each golden record is written and its expected rows are added to want, so the file is compared
  // once at the end, in order and with type 4 giving two rows.
  ASSERT_NO_FATAL_FAILURE(writeGoldens(kGolden, want, expected));
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_NO_FATAL_FAILURE(expectLines(day, want));
  for (const auto& line : day.lines) EXPECT_EQ(line.text.size(), kLength);
}

TEST_F(OplogGenTest, TypesOutsideTheMapWriteNothingAndKeepTheirNumber) {
  start();
  ASSERT_EQ(open(), 0);
  // 17, 35, 37 and 38 are missing from this list because they are mapped but have no fields; the
  // next test covers them.
  expectNoLinesFor({0, 8, 15, 16, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32, 39, 40, -1},
                   [](const REGLOG& record) {
                     // No line was written before, so the end of the file, which Position reports,
                     // is still 0; the day comes from the test clock.
                     EXPECT_EQ(record.Position, 0) << "the record is still completed";
                     EXPECT_EQ(record.Day, 17);
                   });
}

TEST_F(OplogGenTest, MappedTypesWithoutFieldsLeaveTheirMappedNumber) {
  start();
  ASSERT_EQ(open(), 0);
  // Each pair is the type given and the type left in the caller's record: 35 comes back as 33,
  // although no line reaches the file.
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
  // Type 4 has used counters 1 and 2, so this sale must get 3.
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  ASSERT_EQ(day.lines.size(), 3u);
  const char* counters[] = {"000001", "000002", "000003"};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(day.lines[i].text.size(), 89u);
    // The counter starts right after the 83 characters of the line.
    EXPECT_EQ(day.lines[i].text.substr(83), counters[i]);
  }
  EXPECT_EQ(day.lines[0].text.substr(0, 2), "11");
  EXPECT_EQ(day.lines[1].text.substr(0, 2), "12");
  // Two lines of 89 characters plus CR LF come first: 2 * 91 = 182.
  EXPECT_EQ(day.lines[2].position, 182u);
}

TEST_F(OplogGenTest, TypeTenNeverWritesPastItsLine) {
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "with counter" : "without counter");
    start(counted ? "UsaContador=1\r\n" : "");
    ASSERT_EQ(open(), 0);
    auto record = recordOfType(10);
    // Eight digits for a field that starts at 76 and would end at 84, one past the 83 of the line:
    // 1234567 fits and the 8 is dropped.
    setRecordInt(*record, 152, 12345678);
    ASSERT_EQ(write(1, *record), 0);
    // The check below can read from 76 to the end of the file because the file holds this one
    // line; a digit too many would shift or replace the counter or the CR.
    const std::string bytes = logs_.read(dayFileName("caixa001", "261217"));
    // Position 83 holds what comes after the field: the counter, or the CR.
    EXPECT_EQ(bytes.substr(76), counted ? "1234567000001\r\n" : "1234567\r\n");
    // The log is closed before its folder is removed, so that the second pass begins with an empty
    // file and its counter at 1.
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogGenTest, TheInternalCodeStandsForTheSaleCodeOnlyInItsLine) {
  start("UsaCodigoInterno=1\r\n");
  ASSERT_EQ(open(), 0);
  for (const int type : {9, 34, 2}) {
    auto record = recordOfType(type);
    // The record carries both codes: the text 789 at 61 and the internal number 4321 at 192.
    setRecordText(*record, 61, "789", 17);
    setRecordInt(*record, 192, 4321);
    ASSERT_EQ(write(1, *record), 0);
    // The swap takes place in the line; the caller's record keeps its own code.
    EXPECT_EQ(recordText(*record, 61), "789");
  }
  // Offset 192 is left unset here, so the line falls back to the text code, filled with zeros on
  // the left.
  auto noCode = recordOfType(9);
  setRecordText(*noCode, 61, "789", 17);
  ASSERT_EQ(write(1, *noCode), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 4u);
  EXPECT_EQ(day.lines[0].text.substr(28, 13), "0000000004321");
  EXPECT_EQ(day.lines[1].text.substr(28, 13), "0000000004321");
  // Type 2 writes its code 8 wide at 24, and there the text 789 stays although 4321 was set too.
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
  // An empty text skips the field, which keeps its fill of zeros, while ANA is padded with spaces
  // to the 18 places from 46.
  EXPECT_EQ(day.lines[0].text.substr(46, 18), std::string(18, '0'));
  EXPECT_EQ(day.lines[1].text.substr(46, 18), "ANA" + std::string(15, ' '));
}

TEST_F(OplogGenTest, TheWorkingDateIsAnOpenBlocksRegdata) {
  start();
  OpenArgs args = defaults();
  // The working date is one day behind the clock's 17 December, and the file takes its name from
  // it.
  args.workingDate = REGDATA{2026, 12, 16};
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261216")).lines.size(), 1u);

  // Day 0 means today, as does a zero value.
  ABRELOG date{};
  // The date goes into the block in REGDATA form, here with year and month set, to show that day 0
  // alone selects today's file.
  setBlockDate(date, REGDATA{2026, 12, 0}, DateBytes::kRegdata);
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 1u);
  setBlockDate(date, REGDATA{2026, 12, 20}, DateBytes::kRegdata);
  // The change takes effect with the next record, which goes to the file of the 20th without a new
  // open.
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261220")).lines.size(), 1u);
}

}  // namespace
}  // namespace kx::oplog::testing
