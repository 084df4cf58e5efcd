// Writing records through DriverProc: the day file, its lines, the record
// the module completes, scrambled lines and the mirror.
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

TEST_F(OplogStdTest, RecordsGoToTheRegistersDayFile) {
  start();
  ASSERT_EQ(open(), 0);
  auto first = saleRecord(1, "123");
  ASSERT_EQ(write(1, *first), 0);
  // 61000 ms take the clock from 10:30:15 to 10:31:16, which gives the second record a new minute
  // and second.
  clock_.advance(61000);
  auto second = saleRecord(2, "456");
  ASSERT_EQ(write(1, *second), 0);

  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  ASSERT_EQ(day.lines.size(), 2u);
  // type, number 1, number 2, register, second number, date, hour, minute.
  EXPECT_EQ(day.lines[0].text,
            "0200000100000010071712261030"
            "000123"
            "000042"
            "0000000999");
  // The header's 28 characters are 02, 000002, 0000, register 001, second number 007, 171226 for
  // the date and 1031 for the time.
  EXPECT_EQ(day.lines[1].text.substr(0, 28), "0200000200000010071712261031");
  EXPECT_FALSE(day.lines[0].scrambled);

  // The module completes the caller's record.
  EXPECT_EQ(first->Position, 0);
  // Position is the offset at which the record's line starts: the first line takes 28 + 6 + 6 + 10
  // = 50 characters and CR LF, so the second starts at 52.
  EXPECT_EQ(second->Position, 52);
  EXPECT_EQ(second->Register, 1);
  EXPECT_EQ(second->SecondNumber, 7);
  EXPECT_EQ(second->Day, 17);
  EXPECT_EQ(second->Month, 12);
  EXPECT_EQ(second->Year, 26);
  EXPECT_EQ(second->Hour, 10);
  EXPECT_EQ(second->Minute, 31);
  EXPECT_EQ(second->Second, 16);
}

TEST_F(OplogStdTest, RegisterZeroWritesTheFalteiroFile) {
  start();
  OpenArgs args = defaults();
  args.registerNumber = 0;
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  // Register 0 has its own folder name and extension instead of caixa000 and .log.
  EXPECT_EQ(linesOf(logFile("falteiro", "261217", ".fal")).lines.size(), 1u);
}

TEST_F(OplogStdTest, AWorkingDateNamesTheFileButNotTheRecordsDate) {
  start();
  OpenArgs args = defaults();
  args.workingDate = REGDATA{2026, 12, 16};
  ASSERT_EQ(open(1, args), 0);
  auto r = saleRecord(1);
  ASSERT_EQ(write(1, *r), 0);
  const auto day = linesOf(logFile("caixa001", "261216"));
  ASSERT_EQ(day.lines.size(), 1u);
  // The line has the clock's date, day first, while the file name has the working date, year
  // first.
  EXPECT_EQ(day.lines[0].text.substr(18, 6), "171226");
  EXPECT_EQ(r->Day, 17);
}

TEST_F(OplogStdTest, ATypeWithoutALineWritesNothingButCompletesTheRecord) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  auto r = recordOfType(21);
  ASSERT_EQ(write(1, *r), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 1u);
  // 52 is the end of the file after the one sale, where this record's line would have started.
  EXPECT_EQ(r->Position, 52);
  EXPECT_EQ(r->Day, 17);
  EXPECT_EQ(r->Minute, 30);
}

TEST_F(OplogStdTest, ScrambledLinesHoldNoLineEnds) {
  start("Criptografar=1\r\n");
  ASSERT_EQ(open(), 0);
  for (int i = 1; i <= 20; ++i) {
    clock_.advance(7);  // another key byte for each record
    ASSERT_EQ(writeSale(1, i), 0);
  }
  const std::string bytes = logs_.read(dayFileName("caixa001", "261217"));
  // As the key changes from record to record, a single one could pass by chance; twenty make a
  // stray CR or LF likelier to show.
  EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
  const auto day = kx::testing::decodeDayFile(bytes);
  ASSERT_TRUE(day.ok()) << day.error;
  ASSERT_EQ(day.lines.size(), 20u);
  for (const auto& line : day.lines) {
    EXPECT_TRUE(line.scrambled);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[line.position]), 0xFF);
  }
  // Two bytes of value 1 end the line where a plain one has CR LF, and 0xFF at its start marks it
  // as scrambled.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x01\x01");
  EXPECT_EQ(day.lines[4].text.substr(0, 8), "02000005");
  EXPECT_EQ(send(1, DrvLOG_Valida), 0);
  EXPECT_EQ(send(1, DrvLOG_Flush), 0);
}

TEST_F(OplogStdTest, TheMirrorGetsEveryRecordAndTheRecordShowsItsPosition) {
  // A mirror file that already holds more than the main one.
  logs_.makeFolder("$aixa001");
  logs_.write("$aixa001/26121700.log", std::string(100, '9') + "\r\n");
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  auto r = saleRecord(1);
  ASSERT_EQ(write(1, *r), 0);
  // The old mirror line takes 100 + 2 bytes, so 102 is the offset in the mirror; in the main file,
  // new here, the record starts at 0.
  EXPECT_EQ(r->Position, 102);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 1u);
  const auto mirror = linesOf(logFile("$aixa001", "261217"));
  ASSERT_EQ(mirror.lines.size(), 2u);
  EXPECT_EQ(mirror.lines[1].text, linesOf(logFile("caixa001", "261217")).lines[0].text);
}

TEST_F(OplogStdTest, AfterMidnightTheNextDaysFileOpensAndTheOldDateIsTheLimit) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  clock_.setWall({2026, 12, 18, 0, 0, 5, 0, 5});
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 1u);
  EXPECT_EQ(linesOf(logFile("caixa001", "261218")).lines.size(), 1u);
  // Limit now holds the 17th, the day that was left, while Time follows the last record into the
  // 18th.
  const ESTADOLOG s = state();
  EXPECT_EQ(s.Limit.year, 2026);
  EXPECT_EQ(s.Limit.month, 12);
  EXPECT_EQ(s.Limit.day, 17);
  EXPECT_EQ(s.Time.hour, 0);
  EXPECT_EQ(s.Time.second, 5);
}

TEST_F(OplogStdTest, ADateChangeSendsTheNextRecordToThatDaysFile) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  ABRELOG date{};
  date.Year = 2026;
  date.Month = 12;
  date.Day = 20;
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261220")).lines.size(), 1u);
  // An empty block goes back to today's file, which is appended to, so it ends with two lines.
  date = ABRELOG{};
  ASSERT_EQ(send(1, DrvLOG_AlteraData, param(&date)), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 2u);
}

TEST_F(OplogStdTest, StatusReportsTheNumbersAndTheLastRecordsTime) {
  start();
  OpenArgs args = defaults();
  args.registerNumber = 12;
  args.secondNumber = 345;
  ASSERT_EQ(open(3, args), 0);
  // Two seconds after 10:30:15 give the 17 expected below, the time of the last record.
  clock_.advance(2000);
  auto r = saleRecord(1);
  ASSERT_EQ(write(3, *r), 0);
  const ESTADOLOG s = state(3);
  EXPECT_EQ(s.Register, 12u);
  EXPECT_EQ(s.SecondNumber, 345u);
  EXPECT_EQ(s.Time.hour, 10);
  EXPECT_EQ(s.Time.minute, 30);
  EXPECT_EQ(s.Time.second, 17);
  EXPECT_EQ(s.Limit.day, 17);
  EXPECT_EQ(s.LastTransferred.year, 0);
  // Register 12 names the folder, and both numbers stand in the line as three digits each: 012 and
  // 345.
  EXPECT_EQ(linesOf(logFile("caixa012", "261217")).lines[0].text.substr(12, 6), "012345");
}

}  // namespace
}  // namespace kx::oplog::testing
