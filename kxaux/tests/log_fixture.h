// A fresh state folder per test, and each log writer run as a process of
// its own: what the logs keep per process (the folder, the day of the last
// write of each kind) starts afresh in every child, as it would in a new
// front-end run. The test process itself never logs.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kx/kxaux.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/testing/child_process.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/virtual_clock.h"

// TEMPORARY until the paths land.
KXAUX_API char* KXAUX_CALL KXAUX_SetPath(int number, const char* folder);

namespace kx::testing {

// A local date and time.
kx::platform::CalendarTime at(int year, int month, int day, int hour, int minute, int second = 0);

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body` in a new process whose local clock starts at `local`, in the
  // zone `utcOffsetMinutes` east of UTC, with PATH_STATE set to state().
  void asProcess(const kx::platform::CalendarTime& local,
                 const std::function<void(VirtualClock&)>& body, int utcOffsetMinutes = 0);

  // The state folder (Windows form, ends in a backslash); logs are in
  // state() + "logerros\".
  const std::string& state() const { return state_; }
  void setState(const std::string& folder) { state_ = folder; }
  std::string logFile(const std::string& name) const;
  bool logExists(const std::string& name) const;
  // The decoded lines of a log; a malformed file fails the test.
  std::vector<std::string> lines(const std::string& name) const;
  // The names in the log folder exactly as they are on disk.
  std::vector<std::string> logNames() const;
  // Sets the log's last-write time as the file system would have it after a
  // write at local time `local` in the zone (the test's files are written by
  // the real clock, the processes live on the virtual one).
  void lastWritten(const std::string& name, const kx::platform::CalendarTime& local,
                   int utcOffsetMinutes = 0) const;

  std::string root_;  // removed with everything in it after the test

 private:
  std::string state_;
};

// "[dd/mm/yy hh:mm:ss] Criacao do arquivo"
std::string creationLine(const kx::platform::CalendarTime& local);

inline kx::platform::CalendarTime at(int year, int month, int day, int hour, int minute,
                                     int second) {
  kx::platform::CalendarTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

inline std::string creationLine(const kx::platform::CalendarTime& t) {
  char text[64];
  std::snprintf(text, sizeof(text), "[%02u/%02u/%02u %02u:%02u:%02u] Criacao do arquivo",
                unsigned{t.day}, unsigned{t.month}, t.year % 100u, unsigned{t.hour},
                unsigned{t.minute}, unsigned{t.second});
  return text;
}

namespace log_fixture_detail {

inline void removeTree(const std::string& folder) {
  kx::platform::FindEntry entry;
  auto finder = kx::platform::findFirst((folder + "*").c_str(), &entry);
  if (finder != nullptr) {
    do {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string path = folder + entry.name;
      if (entry.attributes & kx::platform::kAttrDirectory) {
        removeTree(path + "\\");
      } else {
        kx::platform::deleteFile(path.c_str());
      }
    } while (finder->next(&entry));
  }
  finder.reset();
  kx::platform::removeDirectory(folder.c_str());
}

}  // namespace log_fixture_detail

inline void LogFolderTest::SetUp() {
  if (!ChildProcess::supported()) GTEST_SKIP() << "needs a second process";
  std::random_device random;
  for (int attempt = 0; attempt < 20 && root_.empty(); ++attempt) {
    const std::string candidate =
        kx::platform::tempPath() + "kxlogs-" + std::to_string(random()) + "\\";
    if (kx::platform::createDirectory(candidate.c_str())) root_ = candidate;
  }
  ASSERT_FALSE(root_.empty()) << "cannot make a temporary folder";
  state_ = root_ + "State\\";
  ASSERT_TRUE(kx::platform::createDirectory(state_.c_str()));
}

inline void LogFolderTest::TearDown() {
  if (!root_.empty()) log_fixture_detail::removeTree(root_);
}

inline void LogFolderTest::asProcess(const kx::platform::CalendarTime& local,
                                     const std::function<void(VirtualClock&)>& body,
                                     int utcOffsetMinutes) {
  const int result = runInChildProcess([&] {
    VirtualClock clock(1000, local);
    clock.setUtcOffsetMinutes(utcOffsetMinutes);
    KXAUX_SetPath(3, state_.c_str());
    body(clock);
    return 0;
  });
  ASSERT_EQ(result, 0) << "the logging process failed";
}

inline std::string LogFolderTest::logFile(const std::string& name) const {
  return state_ + "logerros\\" + name;
}

inline bool LogFolderTest::logExists(const std::string& name) const {
  return kx::platform::fileAttributes(logFile(name).c_str()) != kx::platform::kInvalidAttributes;
}

inline std::vector<std::string> LogFolderTest::lines(const std::string& name) const {
  const LogContents log = readLog(logFile(name));
  EXPECT_TRUE(log.ok()) << name << ": " << log.error;
  return log.lines;
}

inline std::vector<std::string> LogFolderTest::logNames() const {
  std::vector<std::string> names;
  kx::platform::FindEntry entry;
  auto finder = kx::platform::findFirst((state_ + "logerros\\*").c_str(), &entry);
  if (finder == nullptr) return names;
  do {
    if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
  } while (finder->next(&entry));
  return names;
}

inline void LogFolderTest::lastWritten(const std::string& name,
                                       const kx::platform::CalendarTime& local,
                                       int utcOffsetMinutes) const {
  VirtualClock zone(0, local);
  zone.setUtcOffsetMinutes(utcOffsetMinutes);
  const kx::platform::FileHandle file =
      kx::platform::openFile(logFile(name).c_str(), kx::platform::kAccessWrite,
                             kx::platform::kShareRead | kx::platform::kShareWrite,
                             kx::platform::Disposition::kOpenExisting);
  ASSERT_NE(file, kx::platform::kInvalidFile) << name;
  EXPECT_TRUE(kx::platform::setFileLastWriteTime(file, zone.utc())) << name;
  kx::platform::closeFile(file);
}

}  // namespace kx::testing
