// oplogbo's day file and its mirror when writes fail or a process died
// inside one: a record's lines are written whole or not at all, torn tails
// are cut back, the counters keep numbering the lines, and the caller's
// record ends as the module leaves it on every path.
#include "kx/testing/file_faults.h"
#include "log_line_reader.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::FileFaults;

// Exercises the back-office log when writes are cut short or its files already end in a partial
// line. Tests open the module over the log folder, send records, make chosen writes fail through
// FileFaults, and read the day file and its mirror back to compare lines and counters. Type 4 is
// the main probe because it produces three lines, so a partial write could leave some of them
// behind. Files with earlier content are put in place before the log is opened.
const std::string kMirror = "$aixa001/26121700.log";

// The counter of each whole line.
std::vector<int> countersOf(const kx::testing::DayFileContents& day) {
  // A line too short for its counter, or with a non-digit in it, contributes -1, so a damaged line
  // fails the comparison instead of being skipped.
  std::vector<int> counters;
  for (const auto& line : day.lines) counters.push_back(readBackOfficeLine(line.text).counter);
  return counters;
}

// What the record must hold after a type 4 record, whatever happened.
void expectTypeFourAsGiven(const REGLOG& record, const REGLOG& given) {
  // The lines carry types 11, 12 and 13, and the third holds the sum of the amounts at 252 and
  // 300. Neither a written type nor that sum may remain in the record.
  EXPECT_EQ(record.Type, 4);
  EXPECT_EQ(recordDouble(record, 252), recordDouble(given, 252));
  EXPECT_EQ(recordDouble(record, 300), recordDouble(given, 300));
}

TEST_F(OplogBoTest, ATypeFourRecordGoesInWholeOrNotAtAll) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  const REGLOG given = record;
  // Three lines of 102 bytes make 306. The stops fall before any byte, inside the first line,
  // exactly after it, and inside the third; the stop at 102 matters because the file would then
  // look well formed with just one line.
  expectTornWritesRefused(record, {0u, 60u, 102u, 250u},
                          [&] { expectTypeFourAsGiven(record, given); });
  ASSERT_EQ(write(1, record), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  // The refused attempts use up no numbers: the first sale is 1, the retried record 2 to 4, the
  // last sale 5.
  EXPECT_EQ(countersOf(day), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(OplogBoTest, ATypeFourRecordIsOneWritePerFile) {
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  FileFaults faults;
  // Lets two writes through, one for the day file and one for the mirror. Writing the three lines
  // separately would reach the failing third write.
  faults.failWrites(1, 0, 2);  // a third write would fail
  EXPECT_EQ(write(1, record), 0);
  EXPECT_EQ(faults.failedWrites(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 3u);
  EXPECT_EQ(linesOf(logFile("$aixa001", "261217")).lines.size(), 3u);
}

TEST_F(OplogBoTest, TheMirrorGetsEveryRecordAndTheRecordEndsAsGiven) {
  logs_.makeFolder("$aixa001");
  // One whole line of 102 bytes puts the mirror a line ahead of the day file, so the two positions
  // and counters can be told apart below.
  logs_.write(kMirror, std::string(100, '9') + "\r\n");
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  auto opening = recordOfType(1);
  setRecordInt(*opening, 4, 9);
  ASSERT_EQ(write(1, *opening), 0);
  EXPECT_EQ(opening->Type, 1);
  EXPECT_EQ(opening->Number1, 9) << "raised for the line only, in both runs";
  EXPECT_EQ(recordInt(*opening, 576), 200);
  EXPECT_EQ(opening->Position, 102) << "the mirror's position";

  REGLOG sale;
  // Type 9 writes the amount at 220 net, so the record must get its given amount back after both
  // files are written.
  fillTraceable(sale, 9);
  const REGLOG given = sale;
  ASSERT_EQ(write(1, sale), 0);
  EXPECT_EQ(sale.Type, 9);
  EXPECT_EQ(recordDouble(sale, 220), recordDouble(given, 220));

  const auto day = linesOf(logFile("caixa001", "261217"));
  const auto mirror = linesOf(logFile("$aixa001", "261217"));
  ASSERT_EQ(day.lines.size(), 2u);
  ASSERT_EQ(mirror.lines.size(), 3u);
  // The same lines but for each file's own counter.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(day.lines[i].text.substr(0, 14), mirror.lines[i + 1].text.substr(0, 14));
    // Skips the four counter positions, 14 to 17. An amount netted a second time for the mirror
    // would show up as a difference here.
    EXPECT_EQ(day.lines[i].text.substr(18), mirror.lines[i + 1].text.substr(18));
  }
  EXPECT_EQ(countersOf(day), (std::vector<int>{1, 2}));
  EXPECT_EQ(mirror.lines[2].text.substr(14, 4), "0003");
  EXPECT_EQ(day.lines[0].text.substr(23, 6), "000010");
}

TEST_F(OplogBoTest, AMirrorWriteThatFailsLeavesTheRecordAsGiven) {
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  REGLOG record;
  fillTraceable(record, 4);
  const REGLOG given = record;
  {
    FileFaults faults;
    // Skips the day file's write, then stops the next one after 30 bytes.
    faults.failWrites(1, 30, 1);  // the mirror's write
    EXPECT_EQ(write(1, record), 0) << "the mirror's answer is not the caller's";
    EXPECT_EQ(faults.failedWrites(), 1);
  }
  expectTypeFourAsGiven(record, given);
  EXPECT_EQ(logs_.read(kMirror), "");
  ASSERT_EQ(writeSale(), 0);
  const auto mirror = linesOf(logFile("$aixa001", "261217"));
  ASSERT_TRUE(mirror.ok()) << mirror.error;
  EXPECT_EQ(countersOf(mirror), (std::vector<int>{1}));
  EXPECT_EQ(countersOf(linesOf(logFile("caixa001", "261217"))), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(OplogBoTest, TornTailsAreCutInTheDayFileAndTheMirror) {
  // 2 + 12 + 4 + 82 characters make the 100 of a full line, and CR LF brings it to 102.
  const std::string whole = "02" + std::string(12, '0') + "0001" + std::string(82, '0') + "\r\n";
  logs_.makeFolder("caixa001");
  logs_.makeFolder("$aixa001");
  logs_.write(kTodaysLog, whole + "0220261217");
  logs_.write(kMirror, whole + whole + "02202612171030000");
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  const auto day = linesOf(logFile("caixa001", "261217"));
  const auto mirror = linesOf(logFile("$aixa001", "261217"));
  ASSERT_TRUE(day.ok()) << day.error;
  ASSERT_TRUE(mirror.ok()) << mirror.error;
  EXPECT_EQ(countersOf(day), (std::vector<int>{1, 2}));
  // Both seeded lines carry 0001, yet the new one gets 3: the number comes from the count of whole
  // lines, not from the last counter written.
  EXPECT_EQ(countersOf(mirror), (std::vector<int>{1, 1, 3}));
}

TEST_F(OplogBoTest, FolderTextsLongerThan127CharactersAreRefused) {
  start();
  const std::string base = logs_.windows() + "\\";
  for (const bool logFolder : {true, false}) {
    SCOPED_TRACE(logFolder ? "log folder" : "second folder");
    OpenArgs args = defaults();
    std::string& folder = logFolder ? args.logFolder : args.transferFolder;
    // Pads the path to exactly 127 characters. This needs the temporary folder's path to be no
    // longer than that, as the unsigned subtraction would otherwise wrap.
    folder = base + std::string(127 - base.size(), 'f');
    ASSERT_EQ(folder.size(), 127u);
    EXPECT_EQ(open(1, args), 0);
    // Closes the accepted log first, so that the failed write after the refused opening cannot be
    // answered by a log still open.
    EXPECT_EQ(send(1, DrvLOG_Fecha), 0);
    folder += "g";
    EXPECT_EQ(open(1, args), -12);
    EXPECT_EQ(writeSale(), -1) << "no object was kept";
  }
}

}  // namespace
}  // namespace kx::oplog::testing
