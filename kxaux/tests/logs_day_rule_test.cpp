// Which day's file a line goes to, and when a file is emptied.
#include <gtest/gtest.h>

#include "kx/kxaux.h"
#include "kx/testing/file_faults.h"
#include "log_fixture.h"

namespace {

using kx::platform::CalendarTime;
using kx::testing::at;
using kx::testing::creationLine;
using kx::testing::LogCalls;
using kx::testing::VirtualClock;
using Lines = std::vector<std::string>;

class LogDayRule : public kx::testing::LogFolderTest {};

TEST_F(LogDayRule, FirstErrorOfTheDayEmptiesTheFileLeftFromLastMonth) {
  asProcess(at(2026, 11, 5, 10, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("OLSD", "november"); });
  lastWritten("erro.005", at(2026, 11, 5, 10, 0));

  asProcess(at(2026, 12, 5, 9, 0), [](VirtualClock&, const LogCalls& log) {
    log.PrintErro("OLSD", "first");
    log.PRINTFERRO("OLSD", "second %d", 2);
  });

  EXPECT_EQ(lines("erro.005"), (Lines{creationLine(at(2026, 12, 5, 9, 0)), "[09:00:00][OLSD] first",
                                      "[09:00:00][OLSD] second 2"}));
}

// Two writers of one process meet last month's file: the second one comes
// while the first waits to empty it. Neither may append to the old lines.
TEST_F(LogDayRule, ASecondWriterWhileTheFirstWaitsToEmptyTheOldFileWaitsToo) {
  asProcess(at(2026, 11, 5, 10, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("OLSD", "november"); });
  lastWritten("erro.005", at(2026, 11, 5, 10, 0));

  const CalendarTime today = at(2026, 12, 5, 9, 0);
  asProcess(today, [&](VirtualClock& clock, const LogCalls& log) {
    // Another process's handle keeps the first writer waiting to empty the
    // file; only its pauses move the clock.
    namespace pf = kx::platform;
    pf::FileHandle holder =
        pf::openFile(logFile("erro.005").c_str(), pf::kAccessWrite,
                     pf::kShareRead | pf::kShareWrite, pf::Disposition::kOpenExisting);
    ASSERT_NE(holder, pf::kInvalidFile);
    clock.setStepPerRead(0);
    bool met = false;
    clock.at(clock.now() + 1, [&] {
      met = true;
      pf::closeFile(holder);
      holder = pf::kInvalidFile;
      log.PrintErro("OLSD", "second writer");
      lastWritten("erro.005", today);
    });
    log.PrintErro("OLSD", "first writer");
    EXPECT_TRUE(met) << "the first writer never waited";
    if (holder != pf::kInvalidFile) pf::closeFile(holder);
  });

  EXPECT_EQ(lines("erro.005"), (Lines{creationLine(today), "[09:00:00][OLSD] second writer",
                                      "[09:00:00][OLSD] first writer"}));
}

TEST_F(LogDayRule, AProcessStartedLaterTheSameDayAppends) {
  asProcess(at(2026, 12, 5, 9, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("OLSD", "first"); });
  lastWritten("erro.005", at(2026, 12, 5, 9, 0));

  asProcess(at(2026, 12, 5, 15, 30),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("OLSD", "second"); });

  EXPECT_EQ(lines("erro.005"), (Lines{creationLine(at(2026, 12, 5, 9, 0)), "[09:00:00][OLSD] first",
                                      "[15:30:00][OLSD] second"}));
}

// The file system keeps file times in UTC while the day is local: a log
// written shortly after local midnight east of Greenwich carries yesterday's
// UTC date, and must not be taken for an old one.
struct Zone {
  int utcOffsetMinutes;
  int firstHour, firstMinute, secondHour, secondMinute;
};

TEST_F(LogDayRule, ALogIsNeverEmptiedOnTheDayItWasWrittenWhateverTheZone) {
  const Zone zones[] = {
      {180, 0, 20, 0, 40},    // UTC+3 just after midnight
      {330, 2, 0, 5, 0},      // UTC+5:30
      {840, 13, 0, 13, 30},   // UTC+14: UTC is still yesterday at lunch
      {-180, 22, 0, 23, 30},  // UTC-3: UTC is already tomorrow
      {-600, 20, 0, 23, 59},  // UTC-10
      {0, 0, 0, 23, 59},      // UTC
  };
  int day = 10;
  for (const Zone& z : zones) {
    char name[16];
    std::snprintf(name, sizeof(name), "erro.%03d", day);
    const CalendarTime first = at(2026, 12, day, z.firstHour, z.firstMinute);
    const CalendarTime second = at(2026, 12, day, z.secondHour, z.secondMinute);
    asProcess(
        first, [](VirtualClock&, const LogCalls& log) { log.PrintErro("ZONE", "first"); },
        z.utcOffsetMinutes);
    lastWritten(name, first, z.utcOffsetMinutes);
    asProcess(
        second, [](VirtualClock&, const LogCalls& log) { log.PrintErro("ZONE", "second"); },
        z.utcOffsetMinutes);

    const Lines got = lines(name);
    ASSERT_EQ(got.size(), 3u) << "zone " << z.utcOffsetMinutes << " emptied today's log";
    EXPECT_EQ(got[0], creationLine(first));
    ++day;
  }
}

TEST_F(LogDayRule, AtMidnightTheNextDaysFileStartsAfresh) {
  asProcess(at(2026, 11, 17, 8, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("MID", "november"); });
  lastWritten("erro.017", at(2026, 11, 17, 8, 0));

  asProcess(at(2026, 12, 16, 23, 59, 59), [](VirtualClock& clock, const LogCalls& log) {
    log.PrintErro("MID", "before");
    clock.advance(1500);
    log.PrintErro("MID", "after");
  });

  EXPECT_EQ(lines("erro.016"),
            (Lines{creationLine(at(2026, 12, 16, 23, 59, 59)), "[23:59:59][MID] before"}));
  EXPECT_EQ(lines("erro.017"),
            (Lines{creationLine(at(2026, 12, 17, 0, 0, 0)), "[00:00:00][MID] after"}));
}

TEST_F(LogDayRule, ANewDayInTheSameProcessGoesToItsOwnFile) {
  asProcess(at(2026, 12, 16, 10, 0), [](VirtualClock& clock, const LogCalls& log) {
    log.PrintErro("DAY", "wednesday");
    clock.advance(24u * 3600u * 1000u);
    log.PrintErro("DAY", "thursday");
  });

  EXPECT_EQ(lines("erro.016"),
            (Lines{creationLine(at(2026, 12, 16, 10, 0)), "[10:00:00][DAY] wednesday"}));
  EXPECT_EQ(lines("erro.017"),
            (Lines{creationLine(at(2026, 12, 17, 10, 0)), "[10:00:00][DAY] thursday"}));
}

TEST_F(LogDayRule, EachKindKeepsItsOwnDay) {
  asProcess(at(2026, 11, 17, 8, 0), [](VirtualClock&, const LogCalls& log) {
    log.PrintErro("KIND", "old error");
    log.PrintTrace("KIND", "old trace");
  });
  lastWritten("erro.017", at(2026, 11, 17, 8, 0));
  lastWritten("trace.017", at(2026, 11, 17, 8, 0));

  asProcess(at(2026, 12, 17, 9, 0), [](VirtualClock& clock, const LogCalls& log) {
    log.PrintErro("KIND", "error");
    clock.advance(60000);
    log.PrintTrace("KIND", "trace");
  });

  EXPECT_EQ(lines("erro.017"),
            (Lines{creationLine(at(2026, 12, 17, 9, 0)), "[09:00:00][KIND] error"}));
  EXPECT_EQ(lines("trace.017"),
            (Lines{creationLine(at(2026, 12, 17, 9, 1)), "[09:01:00][KIND] trace"}));
}

TEST_F(LogDayRule, ALogWrittenLaterThanTodayIsKept) {
  // A clock put back (or a file copied from another machine) is no reason to
  // throw a log away.
  asProcess(at(2026, 12, 17, 8, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("BACK", "kept"); });
  lastWritten("erro.017", at(2027, 1, 17, 8, 0));
  asProcess(at(2026, 12, 17, 9, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("BACK", "appended"); });

  EXPECT_EQ(lines("erro.017").size(), 3u);
}

// Not knowing when a log was written is no reason to throw it away.
TEST_F(LogDayRule, ALogWhoseTimeCannotBeReadIsKept) {
  asProcess(at(2026, 11, 17, 8, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("TIME", "november"); });
  lastWritten("erro.017", at(2026, 11, 17, 8, 0));

  asProcess(at(2026, 12, 17, 9, 0), [](VirtualClock&, const LogCalls& log) {
    kx::testing::FileFaults faults;
    faults.failFileTimes(1);
    log.PrintErro("TIME", "december");
    EXPECT_EQ(faults.failedFileTimes(), 1);
  });

  EXPECT_EQ(lines("erro.017"), (Lines{creationLine(at(2026, 11, 17, 8, 0)),
                                      "[08:00:00][TIME] november", "[09:00:00][TIME] december"}));
}

}  // namespace
