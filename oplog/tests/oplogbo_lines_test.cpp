// oplogbo's lines as they reach the day file: a golden line for every
// mapped record type, with and without bar codes, written by hand from the
// back-office layout, and what the module leaves in the caller's record.
#include <span>
#include <vector>

#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

constexpr std::size_t kLength = 100;

// The header: the written type, the four-digit year, month, day, hour,
// minute, the line counter, the second number 7 and register 1.
std::string header(const char* type, int counter) {
  char text[32];
  std::snprintf(text, sizeof text, "%s202612171030%04d00701", type, counter);
  return text;
}

// A whole expected line: the header, the body from position 23, and the
// zeros the line was filled with.
std::string expected(const char* type, const std::string& body, std::size_t counter) {
  return zeroFilled(header(type, static_cast<int>(counter)) + body, kLength);
}

// A text left-aligned in `width` blanks.
std::string left(const char* text, std::size_t width) {
  std::string field(text);
  field.resize(width, ' ');
  return field;
}

// The sale amount at 220 written net: 220.25 - 144 x 236.25 + 144 x 228.25.
const std::string kNetAmount = "-000093175";
const std::string kType7Body =
    "000004"
    "192"
    "00000t95"
    "0196"
    "000000000000t584" +
    left("tt605", 35) +
    "1"
    "1";
const std::string kType9Body =
    "0000192"
    "000144" +
    kNetAmount +
    "0000023625"
    "q"
    "13"
    "00000t95"
    "0000047625"
    "0000020425"
    "000000000184";
const std::string kType9BarcodeBody =
    "0000000000t61"
    "000144" +
    kNetAmount +
    "0000023625"
    "q"
    "13"
    "00000t95"
    "0000047625"
    "0000020425"
    "0000000";
const std::string kType11Body =
    "0000022025"
    "0000049225"
    "0000023625"
    "00000t61"
    "00000t584"
    "0000184"
    "0000160";
// The date text "t78" is no DDMMYY: eight zeros.
const std::string kType12Body =
    "13"
    "14"
    "0000022025"
    "0000000000000t61"
    "192"
    "00000000"
    "0000t112"
    "00000t95"
    "00196"
    "0168";
const std::string kType25Body =
    "0000022025"
    "000192"
    "0000t112";
const std::string kType26Body =
    "0000192"
    "000144" +
    kNetAmount +
    "0000023625"
    "q"
    "13"
    "00000t95"
    "0000047625";
const std::string kType26BarcodeBody =
    "0000000000t61"
    "000144" +
    kNetAmount +
    "0000023625"
    "q"
    "13"
    "00000t95"
    "0000047625";

// Each field reads its own offset (see record_filler.h).
const Golden kGolden[] = {
    // Number 1 is written raised by one.
    {1,
     {{"01",
       "000005"
       "10"
       "30"
       "0000t112"
       "0000020425" +
           left("t644", 10) + left("t584", 20) + left("t605", 15)}}},
    {2,
     {{"02",
       "00000t61"
       "0000t112"
       "0000020425"}}},
    {3,
     {{"03",
       "00000t61"
       "0000t112"
       "0000026025"
       "0000026825"
       "0000027625"
       "0000028425"
       "0000029225"}}},
    {4,
     {{"11",
       "000004"
       "0000t112"
       "000156"
       "0000022025"
       "000168"
       "0000023625"
       "0184" +
           left("t584", 20)},
      {"12",
       "0000044425"
       "0000042825"
       "0000037225"
       "0000038025"
       "0000038825"
       "0000039625"
       "0000040425"},
      // 252.25 + 300.25 in the first field.
      {"13",
       "0000055250"
       "00000000054825"
       "00000000055625"
       "0000048425"
       "0000045225"
       "000148"
       "000152"}}},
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
    {7, {{"05", kType7Body}}},
    {9, {{"06", kType9Body}}},
    {11, {{"07", kType11Body}}},
    {12, {{"08", kType12Body}}},
    {14,
     {{"09",
       "000004"
       "0000022025"
       "0000t112"}}},
    {18,
     {{"21",
       "0000t112"
       "13"
       "0000022025"
       "0000000000000t61"}}},
    // 80:5 lands inside the 8-wide text at 76.
    {19,
     {{"22",
       "13"
       "14"
       "56"
       "56"
       "0000022025"
       "0000t112"
       "0000000000000t61"
       "192"
       "00000000"
       "0000"
       "00196"
       "0168"}}},
    {20,
     {{"14",
       "13"
       "14"
       "0000022025"
       "000192"
       "0000048425"}}},
    {25, {{"25", kType25Body}}},
    {26, {{"26", kType26Body}}},
    {33, {{"28", kType7Body}}},
    {34, {{"29", kType9Body}}},
    {35, {{"31", kType11Body}}},
    {36, {{"32", kType12Body}}},
    {37, {{"33", kType25Body}}},
    {38, {{"34", kType26Body}}},
    {39,
     {{"36",
       "0000000000000t61"
       "0000022025"
       "0000t112"}}},
    {40, {{"37", "0000t112"}}},
};

// The sale lines with bar codes: other types and numbers.
const Golden kBarcodeGolden[] = {
    {9, {{"16", kType9BarcodeBody}}},
    {26, {{"27", kType26BarcodeBody}}},
    {34, {{"30", kType9BarcodeBody}}},
    {38, {{"35", kType26BarcodeBody}}},
    {2,
     {{"02",
       "00000t61"
       "0000t112"
       "0000020425"}}},
};

// The sale amounts, the number and the type go back as given.
void expectAsGiven(const REGLOG& written, const REGLOG& given) {
  EXPECT_EQ(recordDouble(written, 220), recordDouble(given, 220));
  EXPECT_EQ(recordDouble(written, 252), recordDouble(given, 252));
  EXPECT_EQ(written.Number1, given.Number1);
}

TEST_F(OplogBoTest, EveryMappedTypeWritesItsGoldenLines) {
  for (const bool barcodes : {false, true}) {
    SCOPED_TRACE(barcodes ? "UsaBarras" : "plain");
    start(barcodes ? "UsaBarras=1\r\n" : "");
    ASSERT_EQ(open(), 0);
    std::vector<std::string> want;
    ASSERT_NO_FATAL_FAILURE(
        writeGoldens(barcodes ? std::span<const Golden>(kBarcodeGolden) : kGolden, want, expected,
                     expectAsGiven));
    const auto day = linesOf(logFile("caixa001", "261217"));
    ASSERT_NO_FATAL_FAILURE(expectLines(day, want));
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(day.lines[i].position, i * 102);
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogBoTest, TypesOutsideTheMapWriteNothing) {
  start();
  ASSERT_EQ(open(), 0);
  expectNoLinesFor({0, 8, 10, 13, 15, 16, 17, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 41, -4},
                   [](const REGLOG& record) {
                     EXPECT_EQ(recordInt(record, 576), 576) << "type " << record.Type;
                   });
}

TEST_F(OplogBoTest, AnOpeningRecordLeaves200AndItsNumber) {
  start();
  ASSERT_EQ(open(), 0);
  auto record = recordOfType(1);
  setRecordInt(*record, 4, 41);
  ASSERT_EQ(write(1, *record), 0);
  EXPECT_EQ(recordInt(*record, 576), 200);
  EXPECT_EQ(record->Number1, 41);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.at(0).text.substr(23, 6), "000042");
}

TEST_F(OplogBoTest, CountersFollowTheLinesOfTheDay) {
  start();
  ASSERT_EQ(open(), 0);
  for (int n = 1; n <= 4; ++n) ASSERT_EQ(writeSale(1, n), 0);
  REGLOG record;
  fillTraceable(record, 4);
  ASSERT_EQ(write(1, record), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 7u);
  for (std::size_t i = 0; i < day.lines.size(); ++i) {
    char counter[24];
    std::snprintf(counter, sizeof counter, "%04zu", i + 1);
    EXPECT_EQ(day.lines[i].text.substr(14, 4), counter);
  }
  EXPECT_EQ(day.lines[4].text.substr(0, 2), "11");
  EXPECT_EQ(day.lines[5].text.substr(0, 2), "12");
  EXPECT_EQ(day.lines[6].text.substr(0, 2), "13");
}

TEST_F(OplogBoTest, TextsKeepTheirLastCharactersAndTheRegisterItsFirstDigits) {
  start("UsaBarras=1\r\n");
  OpenArgs args = defaults();
  args.registerNumber = 123;
  ASSERT_EQ(open(1, args), 0);
  auto sale = recordOfType(9);
  setRecordText(*sale, 61, "12345678901234567890", 21);
  ASSERT_EQ(write(1, *sale), 0);
  auto item = recordOfType(2);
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
  args.workingDate = REGDATA{2026, 12, 16};
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261216")).lines.size(), 1u);
  ABRELOG date{};
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto today = linesOf(logFile("caixa001", "261217"));
  ASSERT_EQ(today.lines.size(), 1u);
  EXPECT_EQ(today.lines[0].text.substr(14, 4), "0001");
}

}  // namespace
}  // namespace kx::oplog::testing
