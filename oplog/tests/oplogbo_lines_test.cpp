// oplogbo's lines as they reach the day file: a golden line for every
// mapped record type, with and without bar codes, written by hand from the
// back-office layout, and what the module leaves in the caller's record.
#include <span>
#include <vector>

#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

// The lines are whole rows, written by hand from the back-office layout:
// each field shows the offset it came from (see record_filler.h). The
// header holds the written type, the four-digit year, month, day, hour,
// minute, the line counter, the second number 7 and register 1; the rest
// stays at the zeros the line was filled with.
std::string expected(const char* /*type*/, const std::string& line, std::size_t /*counter*/) {
  // The type and counter are already part of the handwritten row, so both arguments go unused; the
  // signature is the one writeGoldens calls. Counters in the tables therefore follow table order
  // across entries: type 4 takes 0004 to 0006 and type 5 starts at 0007. Inserting or moving an
  // entry means renumbering the rows after it.
  return line;
}

// Type 1 writes number 1 raised by one (381925). Type 4's third line holds
// 252.25 + 300.25. The sale lines (9, 26, 34, 38) hold the amount at 220
// net: 220.25 - 471582 x 236.25 + 471582 x 228.25 = -3772435.75. The date
// text 150395 is written 19950315. In type 19, 80:5 lands inside the 8-wide
// text at 76. Type 7 writes the texts at 604 ("fg605") and 605.
const Golden kGolden[] = {
    {1,
     {{"01",
       "0120261217103000010070138192510300000d1120000020425h644      e584                g605      "
       "     0000"}}},
    {2,
     {{"02",
       "0220261217103000020070100000a610000d1120000020425000000000000000000000000000000000000000000"
       "000000000"}}},
    {3,
     {{"03",
       "0320261217103000030070100000a610000d1120000026025000002682500000276250000028425000002922500"
       "000000000"}}},
    {4,
     {{"11",
       "112026121710300004007013819240000d112714825000002202516273800000236255162e584              "
       "  0000000"},
      {"12",
       "1220261217103000050070100000444250000042825000003722500000380250000038825000003962500000404"
       "250000000"},
      {"13",
       "1320261217103000060070100000552500000000005482500000000055625000004842500000452255826936937"
       "140000000"}}},
    {5,
     {{"24",
       "2420261217103000070070100000212250000d11200000000000000000000000000000000000000000000000000"
       "000000000"}}},
    {6,
     {{"23",
       "23202612171030000800701000002602500000268250000027625000002842500000292250000d1120000000000"
       "000000000"}}},
    {7,
     {{"05",
       "0520261217103000090070138192473800000c958495000000000000e584fg605                          "
       "    16000"}}},
    {9,
     {{"06",
       "062026121710300010007017384951471582-"
       "3772435750000023625q1400000c95000004762500000204250005162738490"}}},
    {11,
     {{"07",
       "0720261217103000110070100000220250000049225000002362500000a6100000e584516273882593610000000"
       "000000000"}}},
    {12,
     {{"08",
       "08202612171030001200701253600000220250000000000000a61738199503150000d11200000c9584951162700"
       "000000000"}}},
    {14,
     {{"09",
       "0920261217103000130070138192400000220250000d11200000000000000000000000000000000000000000000"
       "000000000"}}},
    {18,
     {{"21",
       "212026121710300014007010000d1122500000220250000000000000a6100000000000000000000000000000000"
       "000000000"}}},
    {19,
     {{"22",
       "222026121710300015007012536951300000220250000d1120000000000000a6173819950315000084951162700"
       "000000000"}}},
    {20,
     {{"14",
       "1420261217103000160070125360000022025738495000004842500000000000000000000000000000000000000"
       "000000000"}}},
    {25,
     {{"25",
       "2520261217103000170070100000220257384950000d11200000000000000000000000000000000000000000000"
       "000000000"}}},
    {26,
     {{"26",
       "262026121710300018007017384951471582-"
       "3772435750000023625q1400000c95000004762500000000000000000000000"}}},
    {33,
     {{"28",
       "2820261217103000190070138192473800000c958495000000000000e584fg605                          "
       "    16000"}}},
    {34,
     {{"29",
       "292026121710300020007017384951471582-"
       "3772435750000023625q1400000c95000004762500000204250005162738490"}}},
    {35,
     {{"31",
       "3120261217103000210070100000220250000049225000002362500000a6100000e584516273882593610000000"
       "000000000"}}},
    {36,
     {{"32",
       "32202612171030002200701253600000220250000000000000a61738199503150000d11200000c9584951162700"
       "000000000"}}},
    {37,
     {{"33",
       "3320261217103000230070100000220257384950000d11200000000000000000000000000000000000000000000"
       "000000000"}}},
    {38,
     {{"34",
       "342026121710300024007017384951471582-"
       "3772435750000023625q1400000c95000004762500000000000000000000000"}}},
    {39,
     {{"36",
       "362026121710300025007010000000000000a6100000220250000d1120000000000000000000000000000000000"
       "000000000"}}},
    {40,
     {{"37",
       "372026121710300026007010000d112000000000000000000000000000000000000000000000000000000000000"
       "000000000"}}},
};

// The sale lines with bar codes: other types and numbers. The 12-digit
// field at 93 keeps the 7 positions left on the line.
const Golden kBarcodeGolden[] = {
    {9,
     {{"16",
       "162026121710300001007010000000000a61471582-"
       "3772435750000023625q1400000c95000004762500000204250005162"}}},
    {26,
     {{"27",
       "272026121710300002007010000000000a61471582-"
       "3772435750000023625q1400000c95000004762500000000000000000"}}},
    {34,
     {{"30",
       "302026121710300003007010000000000a61471582-"
       "3772435750000023625q1400000c95000004762500000204250005162"}}},
    {38,
     {{"35",
       "352026121710300004007010000000000a61471582-"
       "3772435750000023625q1400000c95000004762500000000000000000"}}},
    {2,
     {{"02",
       "0220261217103000050070100000a610000d1120000020425000000000000000000000000000000000000000000"
       "000000000"}}},
};

// The sale amounts, the number and the type go back as given.
void expectAsGiven(const REGLOG& written, const REGLOG& given) {
  // Compared exactly, without a tolerance: the record must hold the given value itself, not one
  // that is close to it. For type 9 the line shows -3772435.75 at this amount while the record
  // keeps 220.25.
  EXPECT_EQ(recordDouble(written, 220), recordDouble(given, 220));
  // Type 4 writes 252.25 + 300.25 = 552.50, as 0000055250, from this amount. The record must not
  // be left holding the sum.
  EXPECT_EQ(recordDouble(written, 252), recordDouble(given, 252));
  // The opening record's number is raised by one on its line, so this catches a raise that stays
  // in the record.
  EXPECT_EQ(written.Number1, given.Number1);
}

// Runs the complete table twice, once per setting, since UsaBarras is read from the settings the
// module is started with. With bar codes the sale types 9, 26, 34 and 38 change their written type
// and layout, while type 2 keeps its plain line.
TEST_F(OplogBoTest, EveryMappedTypeWritesItsGoldenLines) {
  for (const bool barcodes : {false, true}) {
    SCOPED_TRACE(barcodes ? "UsaBarras" : "plain");
    start(barcodes ? "UsaBarras=1\r\n" : "");
    ASSERT_EQ(open(), 0);
    std::vector<std::string> want;
    // The two tables differ in length, so naming the span on one side gives the conditional a
    // common type. The macro is needed because a fatal assertion inside the helper only leaves the
    // helper; without it the test would go on with an incomplete list of expected lines.
    ASSERT_NO_FATAL_FAILURE(
        writeGoldens(barcodes ? std::span<const Golden>(kBarcodeGolden) : kGolden, want, expected,
                     expectAsGiven));
    const auto day = linesOf(logFile("caixa001", "261217"));
    // Also guards the loop below, which indexes the day's lines by the size of the expected list.
    ASSERT_NO_FATAL_FAILURE(expectLines(day, want));
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(day.lines[i].text.size(), 100u);
      // Positions count the CR LF as well as the 100 characters: the second line starts at 102,
      // the third at 204.
      EXPECT_EQ(day.lines[i].position, i * 102);
    }
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    // The second pass needs an empty day, because its rows are numbered from 0001 again. The log
    // is closed before its folder is removed.
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogBoTest, TypesOutsideTheMapWriteNothing) {
  start();
  ASSERT_EQ(open(), 0);
  // Covers every gap between the mapped types from 1 to 40, and the values just outside at 0 and
  // 41, plus a negative type. Such a record is still answered with 0, so a caller cannot tell from
  // the answer that no line was written.
  expectNoLinesFor({0, 8, 10, 13, 15, 16, 17, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 41, -4},
                   [](const REGLOG& record) {
                     // Offset 576 is where an opening record receives 200. Finding the filler's
                     // own value there shows that an unmapped type leaves it alone.
                     EXPECT_EQ(recordInt(record, 576), traceableInt(576)) << "type " << record.Type;
                   });
}

TEST_F(OplogBoTest, AnOpeningRecordLeaves200AndItsNumber) {
  start();
  ASSERT_EQ(open(), 0);
  auto record = recordOfType(1);
  // The line shows 41 + 1 = 42 while the record is handed back with 41, so a caller that sends the
  // same record again does not find its number creeping up.
  setRecordInt(*record, 4, 41);
  ASSERT_EQ(write(1, *record), 0);
  EXPECT_EQ(recordInt(*record, 576), 200);
  EXPECT_EQ(record->Number1, 41);
  // The body starts at 23, after a header of type 2, date 8, time 4, counter 4, second number 3
  // and register 2. Using at() makes an empty file fail by an exception instead of reading past
  // the end.
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.at(0).text.substr(23, 6), "000042");
}

TEST_F(OplogBoTest, CountersFollowTheLinesOfTheDay) {
  start();
  ASSERT_EQ(open(), 0);
  for (int n = 1; n <= 4; ++n) ASSERT_EQ(writeSale(1, n), 0);
  REGLOG record;
  fillTraceable(record, 4);
  // One record, three lines: the four sales take 0001 to 0004 and this one takes 0005 to 0007. The
  // counter numbers lines, not records.
  ASSERT_EQ(write(1, record), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 7u);
  for (std::size_t i = 0; i < day.lines.size(); ++i) {
    char counter[24];
    // Zero-padded to the four positions the counter has on the line, so index 4 is compared as
    // 0005.
    std::snprintf(counter, sizeof counter, "%04zu", i + 1);
    EXPECT_EQ(day.lines[i].text.substr(14, 4), counter);
  }
  // The three lines must also stand in this order, with none of them missing or repeated.
  EXPECT_EQ(day.lines[4].text.substr(0, 2), "11");
  EXPECT_EQ(day.lines[5].text.substr(0, 2), "12");
  EXPECT_EQ(day.lines[6].text.substr(0, 2), "13");
}

TEST_F(OplogBoTest, TextsKeepTheirLastCharactersAndTheRegisterItsFirstDigits) {
  start("UsaBarras=1\r\n");
  OpenArgs args = defaults();
  // Three digits for a header field of two: the folder name keeps all of them, as caixa123, while
  // the line shows 12.
  args.registerNumber = 123;
  ASSERT_EQ(open(1, args), 0);
  auto sale = recordOfType(9);
  // Twenty digits for a bar-code field of 13 positions. Dropping the first seven leaves
  // 8901234567890.
  setRecordText(*sale, 61, "12345678901234567890", 21);
  ASSERT_EQ(write(1, *sale), 0);
  auto item = recordOfType(2);
  // The item line's code is eight wide, so of the letters A to T the last eight, M to T, remain.
  // Texts are cut at the front, the register at the back.
  setRecordText(*item, 61, "ABCDEFGHIJKLMNOPQRST", 21);
  ASSERT_EQ(write(1, *item), 0);
  const auto day = linesOf(logFile("caixa123", "261217"));
  ASSERT_EQ(day.lines.size(), 2u);
  EXPECT_EQ(day.lines[0].text.substr(0, 2), "16");
  EXPECT_EQ(day.lines[0].text.substr(23, 13), "8901234567890");
  EXPECT_EQ(day.lines[1].text.substr(23, 8), "MNOPQRST");
  EXPECT_EQ(day.lines[1].text.substr(21, 2), "12");
}

TEST_F(OplogBoTest, TheWorkingDateIsAnOpenBlocksRegdata) {
  start();
  OpenArgs args = defaults();
  // One day before the virtual clock's date, so the file name tells whether the block's date or
  // today's was used.
  args.workingDate = REGDATA{2026, 12, 16};
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261216")).lines.size(), 1u);
  // A zeroed block has year 0, which stands for today, so the log moves to the clock's own day, 17
  // December.
  ABRELOG date{};
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto today = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(today.lines.size(), 1u);
  // The count belongs to the day file: the sale written under the 16th is not carried over, and
  // the new file starts at 1.
  EXPECT_EQ(today.lines[0].text.substr(14, 4), "0001");
}

}  // namespace
}  // namespace kx::oplog::testing
