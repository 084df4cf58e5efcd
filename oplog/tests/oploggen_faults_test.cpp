// oploggen's day file when writes fail or a process died inside one: a
// record's lines are written whole or not at all, a torn tail is cut back,
// and the counters keep numbering the lines.
#include "kx/testing/file_faults.h"
#include "log_line_reader.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::FileFaults;

// The counter of each whole line.
std::vector<int> countersOf(const kx::testing::DayFileContents& day) {
  std::vector<int> counters;
  for (const auto& line : day.lines) counters.push_back(readGenericLine(line.text).counter);
  return counters;
}

TEST_F(OplogGenTest, ATypeFourRecordGoesInWholeOrNotAtAll) {
  start("UsaContador=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  expectTornWritesRefused(record, {0u, 50u, 91u, 120u}, [&] { EXPECT_EQ(record.Type, 4); });
  ASSERT_EQ(write(1, record), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  EXPECT_EQ(countersOf(day), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(OplogGenTest, ATypeFourRecordIsOneWrite) {
  start();
  ASSERT_EQ(open(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  FileFaults faults;
  faults.failWrites(1, 0, 1);  // a second write would fail
  EXPECT_EQ(write(1, record), 0);
  EXPECT_EQ(faults.failedWrites(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 2u);
}

TEST_F(OplogGenTest, ATornTailIsCutBeforeTheNextRecord) {
  // A process that died inside a write left part of a counted line.
  const std::string whole = std::string(83, '0') + "000001\r\n";
  logs_.makeFolder("caixa001");
  logs_.write(kTodaysLog, whole + std::string(83, '0') + "0000");
  start("UsaContador=1\r\n");
  ASSERT_EQ(open(), 0);
  auto record = saleRecord(1);
  ASSERT_EQ(write(1, *record), 0);
  EXPECT_EQ(record->Position, 91);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  EXPECT_EQ(countersOf(day), (std::vector<int>{1, 2}));
}

TEST_F(OplogGenTest, ATornTailOfAnotherDaysFileIsCutWhenItOpens) {
  logs_.makeFolder("caixa001");
  logs_.write("caixa001/26121800.log", std::string(89, '0') + "\r\n" + "2500");
  start("UsaContador=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  clock_.setWall({2026, 12, 18, 0, 0, 5, 0, 5});
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261218"));
  ASSERT_TRUE(day.ok()) << day.error;
  EXPECT_EQ(countersOf(day), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace kx::oplog::testing
