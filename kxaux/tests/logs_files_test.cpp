// Where the logs live and how processes share them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kx/kxaux.h"
#include "kx/platform/clock.h"
#include "kx/platform/fs.h"
#include "kx/testing/child_process.h"
#include "log_fixture.h"

namespace {

namespace pf = kx::platform;
using kx::testing::at;
using kx::testing::ChildProcess;
using kx::testing::creationLine;
using kx::testing::LogCalls;
using kx::testing::VirtualClock;
using Lines = std::vector<std::string>;

class LogFiles : public kx::testing::LogFolderTest {};

// The state folder's name is used as given: lower-casing it would name
// another folder on a case-sensitive disk ("Loja" beside "loja"), and a
// folder that is not there at all when a Windows-1252 capital has a lower
// case outside ASCII.
struct StateFolder {
  const char* name;
  const char* sibling;  // made beside it when the disk allows, or null
};

TEST_F(LogFiles, OnlyTheFileNameIsLowerCaseNeverTheFolder) {
  const StateFolder cases[] = {{"Loja", "loja"}, {"ESTAÇÃO", nullptr}, {"Caixa01", "CAIXA01"}};
  for (const StateFolder& c : cases) {
    const std::string folder = root_.windows() + c.name + "\\";
    ASSERT_TRUE(pf::createDirectory(folder.c_str())) << c.name;
    bool siblingMade = false;
    if (c.sibling != nullptr) {
      // The platform resolves names case-blind, so the sibling is made
      // natively; where the disk folds case it cannot exist and is skipped.
      std::error_code error;
      siblingMade = std::filesystem::create_directory(root_.nativePath(c.sibling), error);
    }
    setState(folder);
    asProcess(at(2026, 12, 17, 10, 0), [](VirtualClock&, const LogCalls& log) {
      log.PrintErro("CASE", "here");
      log.PrintTrace("CASE", "here too");
    });

    EXPECT_EQ(lines("erro.017").size(), 2u) << c.name;
    Lines names = logNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"erro.017", "trace.017"})) << c.name;
    if (siblingMade) {
      EXPECT_FALSE(root_.exists(std::string(c.sibling) + "/logerros")) << c.sibling;
    }
  }
}

TEST_F(LogFiles, TheLogFolderIsMadeWhenMissing) {
  ASSERT_EQ(pf::fileAttributes((state() + "logerros").c_str()), pf::kInvalidAttributes);
  asProcess(at(2026, 12, 17, 10, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("DIR", "made"); });
  EXPECT_TRUE(pf::fileAttributes((state() + "logerros").c_str()) & pf::kAttrDirectory);
  EXPECT_EQ(lines("erro.017"),
            (Lines{creationLine(at(2026, 12, 17, 10, 0)), "[10:00:00][DIR] made"}));
}

// Another program's handle on a log: a writer waits a moment for it, then
// works beside it where its sharing allows, or loses the line.
TEST_F(LogFiles, ALogHeldByAnotherProgramLosesOnlyTheLinesWrittenWhileItIsLocked) {
  asProcess(at(2026, 12, 17, 9, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("HELD", "before"); });
  lastWritten("erro.017", at(2026, 12, 17, 9, 0));

  asProcess(at(2026, 12, 17, 10, 0), [&](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    const pf::FileHandle holder = pf::openFile(logFile("erro.017").c_str(), pf::kAccessRead, 0,
                                               pf::Disposition::kOpenExisting);
    ASSERT_NE(holder, pf::kInvalidFile);
    const std::uint32_t start = clock.now();
    log.PrintErro("HELD", "lost");
    const std::uint32_t waited = clock.now() - start;
    EXPECT_GE(waited, 200u);
    EXPECT_LT(waited, 1000u);
    pf::closeFile(holder);
    log.PrintErro("HELD", "after");
  });

  EXPECT_EQ(lines("erro.017"), (Lines{creationLine(at(2026, 12, 17, 9, 0)),
                                      "[09:00:00][HELD] before", "[10:00:00][HELD] after"}));
}

TEST_F(LogFiles, LastMonthsLogHeldOpenForWritingByAnotherProgramIsEmptiedBesideIt) {
  asProcess(at(2026, 11, 17, 9, 0),
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("HELD", "november"); });
  lastWritten("erro.017", at(2026, 11, 17, 9, 0));

  asProcess(at(2026, 12, 17, 10, 0), [&](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    const pf::FileHandle holder =
        pf::openFile(logFile("erro.017").c_str(), pf::kAccessWrite,
                     pf::kShareRead | pf::kShareWrite, pf::Disposition::kOpenExisting);
    ASSERT_NE(holder, pf::kInvalidFile);
    const std::uint32_t start = clock.now();
    log.PrintErro("HELD", "december");
    EXPECT_GE(clock.now() - start, 200u);
    pf::closeFile(holder);
  });

  EXPECT_EQ(lines("erro.017"),
            (Lines{creationLine(at(2026, 12, 17, 10, 0, 0)), "[10:00:00][HELD] december"}));
}

// Writers on the real clock (the waits between them are real), checked by
// count and order: each process's lines all there, in its own order.
void expectAllLines(const Lines& got, int perProcess) {
  int creations = 0;
  int next[2] = {0, 0};
  for (const std::string& line : got) {
    if (line.find("Criacao do arquivo") != std::string::npos) {
      ++creations;
      continue;
    }
    // "[hh:mm:ss][PA] 12"
    const auto mark = line.find("][P");
    ASSERT_NE(mark, std::string::npos) << line;
    const int who = line[mark + 3] - 'A';
    ASSERT_TRUE(who == 0 || who == 1) << line;
    EXPECT_EQ(line.substr(mark + 6), std::to_string(next[who])) << line;
    ++next[who];
  }
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(next[0], perProcess);
  EXPECT_EQ(next[1], perProcess);
}

class TwoWriters : public LogFiles {
 protected:
  static constexpr int kLines = 400;

  void SetUp() override {
    if (!ChildProcess::supported()) GTEST_SKIP() << "needs a second process";
    LogFiles::SetUp();
  }

  // Two processes, released together, each write kLines errors. They run on
  // the real clock, so "today" is the machine's.
  Lines writeTogether() {
    const std::string go = root_.windowsPath("go");
    // Each child works with a copy of the library nobody has logged through.
    const kx::testing::LogProcess copies[2];
    auto writer = [&](char who) {
      return [&, who] {
        const LogCalls& log = copies[who - 'A'].calls();
        log.SetPath(PATH_STATE, state().c_str());
        const std::string tag = std::string("P") + who;
        for (long spins = 0; spins < 100000000L; ++spins) {
          if (pf::fileAttributes(go.c_str()) != pf::kInvalidAttributes) break;
        }
        for (int i = 0; i < kLines; ++i) log.PRINTFERRO(tag.c_str(), "%d", i);
        return 0;
      };
    };
    ChildProcess a(writer('A'));
    ChildProcess b(writer('B'));
    pf::closeFile(pf::openFile(go.c_str(), pf::kAccessWrite, 0, pf::Disposition::kCreateAlways));
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);

    // Near midnight the two may have written two days: read every file.
    Lines all;
    for (const std::string& name : logNames()) {
      const Lines got = lines(name);
      all.insert(all.end(), got.begin(), got.end());
    }
    return all;
  }
};

TEST_F(TwoWriters, TwoProcessesAppendingToOneDaysFileLoseNoLine) {
  expectAllLines(writeTogether(), kLines);
}

// The same day of the latest earlier month that has it.
pf::CalendarTime sameDayEarlier(const pf::CalendarTime& now) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  pf::CalendarTime t = now;
  do {
    if (t.month == 1) {
      t.month = 12;
      --t.year;
    } else {
      --t.month;
    }
  } while (t.day > kDays[t.month - 1] || (t.month == 2 && t.day == 29));
  return t;
}

TEST_F(TwoWriters, TwoProcessesMeetingLastMonthsFileLoseNoLine) {
  // Left from the same day of an earlier month, so the first writer of the
  // day empties it while the other one is writing too.
  const pf::CalendarTime now = pf::realLocalTime();
  const pf::CalendarTime earlier = sameDayEarlier(now);
  asProcess(earlier,
            [](VirtualClock&, const LogCalls& log) { log.PrintErro("OLD", "last month"); });
  char name[16];
  std::snprintf(name, sizeof(name), "erro.%03u", unsigned{now.day});
  lastWritten(name, earlier);

  const Lines got = writeTogether();
  for (const std::string& line : got) EXPECT_EQ(line.find("last month"), std::string::npos);
  expectAllLines(got, kLines);
}

}  // namespace
