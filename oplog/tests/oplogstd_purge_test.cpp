// Deleting day files by a range of dates or a number of days.
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

// Fills the folder of register 1 before the module starts: six day files, empty so that the name
// alone tells their date, and two others, one without a date and one with another extension, that
// the purges must leave.
class OplogStdPurgeTest : public OplogStdTest {
 protected:
  void SetUp() override {
    logs_.makeFolder("caixa001");
    for (const char* date : kDates) logs_.write(std::string("caixa001/") + date + "00.log", "");
    logs_.write("caixa001/notes.log", "");
    logs_.write("caixa001/26022700.txt", "");
  }
  // A year of 0xFFFF in LastTransferred marks the request as a number of days, whose raw bytes
  // then take the place of the Limit date.
  std::int32_t purgeDays(std::uint32_t days) {
    ESTADOLOG request{};
    request.LastTransferred = REGDATA{0xFFFF, 0, 0};
    std::memcpy(&request.Limit, &days, sizeof days);
    return send(1, DrvLOG_Apaga, param(&request));
  }
  std::int32_t purgeRange(REGDATA from, REGDATA to) {
    ESTADOLOG request{};
    request.LastTransferred = from;
    request.Limit = to;
    return send(1, DrvLOG_Apaga, param(&request));
  }

  // Names start with a two-digit year: 99 is read as 1999 and 26 as 2026.
  static constexpr const char* kDates[] = {"991231", "260226", "260227",
                                           "260228", "260301", "260302"};
};

TEST_F(OplogStdPurgeTest, DaysCountBackWithFebruaryAt28Days) {
  clock_.setWall({2026, 3, 2, 9, 0, 0, 0, 1});
  start();
  ASSERT_EQ(open(), 0);
  // Three days back from 2 March is 27 February; the files of that day and before go, that of the
  // 28th stays.
  EXPECT_EQ(purgeDays(3), 0);
  EXPECT_EQ(logs_.names("caixa001"),
            (std::vector<std::string>{"26022700.txt", "26022800.log", "26030100.log",
                                      "26030200.log", "notes.log"}));
  EXPECT_EQ(purgeDays(3), -11) << "nothing left to delete";
  // A count of 0 deletes nothing, although three day files are still there.
  EXPECT_EQ(purgeDays(0), -11);
}

TEST_F(OplogStdPurgeTest, AHugeCountDeletesNothing) {
  // Counting back this far passes 1980, where no day file can lie; it must
  // not wrap round to a date that covers every file, today's too.
  clock_.setWall({2026, 3, 2, 9, 0, 0, 0, 1});
  start();
  ASSERT_EQ(open(), 0);
  const auto before = logs_.names("caixa001");
  // The first two would be negative as signed numbers, and 365 * 47 days lead back to 1979, just
  // beyond the 1980 bound.
  for (const std::uint32_t days : {0xFFFFFFFFu, 0x80000000u, 800000u, 365u * 47}) {
    EXPECT_EQ(purgeDays(days), -11) << days;
    EXPECT_EQ(logs_.names("caixa001"), before) << days;
  }
  EXPECT_EQ(purgeDays(365 * 46), -11) << "back to 1980: older than every file";
  EXPECT_EQ(purgeDays(365 * 26), 0) << "back to 2000 takes the 1999 file";
  EXPECT_EQ(logs_.names("caixa001").size(), before.size() - 1);
}

TEST_F(OplogStdPurgeTest, DaysCountFromTheWorkingDate) {
  clock_.setWall({2026, 3, 2, 9, 0, 0, 0, 1});
  start();
  OpenArgs args = defaults();
  args.workingDate = REGDATA{2026, 3, 1};
  ASSERT_EQ(open(1, args), 0);
  // One day before the working date is 28 February, so the file of 1 March stays; counted from the
  // clock's 2 March it would have gone.
  EXPECT_EQ(purgeDays(1), 0);
  EXPECT_EQ(logs_.names("caixa001"), (std::vector<std::string>{"26022700.txt", "26030100.log",
                                                               "26030200.log", "notes.log"}));
}

TEST_F(OplogStdPurgeTest, ARangeOfDates) {
  clock_.setWall({2026, 3, 2, 9, 0, 0, 0, 1});
  start();
  ASSERT_EQ(open(), 0);
  // Both ends belong to the range: the files of the 27th and the 28th go.
  EXPECT_EQ(purgeRange({2026, 2, 27}, {2026, 2, 28}), 0);
  EXPECT_EQ(logs_.names("caixa001"),
            (std::vector<std::string>{"26022600.log", "26022700.txt", "26030100.log",
                                      "26030200.log", "99123100.log", "notes.log"}));
  EXPECT_EQ(purgeRange({2026, 2, 27}, {2026, 2, 28}), -11);
  // A to-date without a day is today.
  EXPECT_EQ(purgeRange({2026, 3, 1}, {0, 0, 0}), 0);
  EXPECT_EQ(logs_.names("caixa001"), (std::vector<std::string>{"26022600.log", "26022700.txt",
                                                               "99123100.log", "notes.log"}));
  // A zero from-date sets no lower bound, so the 1999 file goes too.
  EXPECT_EQ(purgeRange({0, 0, 0}, {2026, 12, 31}), 0);
  EXPECT_EQ(logs_.names("caixa001"), (std::vector<std::string>{"26022700.txt", "notes.log"}));
}

TEST_F(OplogStdPurgeTest, TheOpenDayFileIsClosedFirst) {
  clock_.setWall({2026, 3, 2, 9, 0, 0, 0, 1});
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(purgeRange({2026, 3, 2}, {2026, 3, 2}), 0);
  EXPECT_FALSE(std::filesystem::exists(logFile("caixa001", "260302")));
  // The purge took the file the module was writing to, so this sale must open a new one, which
  // then holds one line and not two.
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "260302")).lines.size(), 1u);
}

}  // namespace
}  // namespace kx::oplog::testing
