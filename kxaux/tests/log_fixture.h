// A fresh state folder per test, and each log writer run as a process of its
// own: a new copy of kxaux32 is loaded for it, so what the logs keep per
// process (the folder, the day of the last write of each kind) starts afresh,
// as it would in a new front-end run.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fresh_library.h"
#include "kx/kxaux.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

// The log calls of one loaded copy of kxaux32.
struct LogCalls {
  decltype(&KXAUX_PRINTFERRO) PRINTFERRO = nullptr;
  decltype(&KXAUX_PRINTFTRACE) PRINTFTRACE = nullptr;
  decltype(&KXAUX_PrintErro) PrintErro = nullptr;
  decltype(&KXAUX_PrintTrace) PrintTrace = nullptr;
  decltype(&KXAUX_Dump) Dump = nullptr;
  decltype(&KXAUX_SetPath) SetPath = nullptr;
  // The copy itself, for calls of other areas that write traces.
  const kx::kxaux::test::FreshLibrary* library = nullptr;
};

// A copy of kxaux32 as a new process loads it, with its log calls.
class LogProcess {
 public:
  LogProcess() : library_(folder_) {
    calls_.PRINTFERRO = library_.proc<decltype(calls_.PRINTFERRO)>("KXAUX_PRINTFERRO");
    calls_.PRINTFTRACE = library_.proc<decltype(calls_.PRINTFTRACE)>("KXAUX_PRINTFTRACE");
    calls_.PrintErro = library_.proc<decltype(calls_.PrintErro)>("KXAUX_PrintErro");
    calls_.PrintTrace = library_.proc<decltype(calls_.PrintTrace)>("KXAUX_PrintTrace");
    calls_.Dump = library_.proc<decltype(calls_.Dump)>("KXAUX_Dump");
    calls_.SetPath = library_.proc<decltype(calls_.SetPath)>("KXAUX_SetPath");
    calls_.library = &library_;
  }
  bool ok() const {
    return calls_.PRINTFERRO && calls_.PRINTFTRACE && calls_.PrintErro && calls_.PrintTrace &&
           calls_.Dump && calls_.SetPath;
  }
  const LogCalls& calls() const { return calls_; }

 private:
  TempFolder folder_;
  kx::kxaux::test::FreshLibrary library_;
  LogCalls calls_;
};

// A local date and time.
inline kx::platform::CalendarTime at(int year, int month, int day, int hour, int minute,
                                     int second = 0) {
  kx::platform::CalendarTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

// "[dd/mm/yy hh:mm:ss] Criacao do arquivo"
inline std::string creationLine(const kx::platform::CalendarTime& t) {
  char text[64];
  std::snprintf(text, sizeof(text), "[%02u/%02u/%02u %02u:%02u:%02u] Criacao do arquivo",
                unsigned{t.day}, unsigned{t.month}, t.year % 100u, unsigned{t.hour},
                unsigned{t.minute}, unsigned{t.second});
  return text;
}

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = root_.windows() + "State\\";
    root_.makeFolder("State");
  }

  using Body = std::function<void(VirtualClock&, const LogCalls&)>;

  // Runs `body` as a new process would: a fresh copy of the library, the
  // local clock starting at `local` in the zone `utcOffsetMinutes` east of
  // UTC, PATH_STATE set to state().
  void asProcess(const kx::platform::CalendarTime& local, const Body& body,
                 int utcOffsetMinutes = 0) {
    VirtualClock clock(1000, local);
    clock.setUtcOffsetMinutes(utcOffsetMinutes);
    LogProcess process;
    ASSERT_TRUE(process.ok());
    process.calls().SetPath(PATH_STATE, state_.c_str());
    body(clock, process.calls());
  }

  // The state folder (Windows form, ends in a backslash); the logs are in
  // state() + "logerros\".
  const std::string& state() const { return state_; }
  void setState(const std::string& folder) { state_ = folder; }
  std::string logFile(const std::string& name) const { return state_ + "logerros\\" + name; }

  // The decoded lines of a log; a malformed file fails the test.
  std::vector<std::string> lines(const std::string& name) const {
    const LogContents log = readLog(logFile(name));
    EXPECT_TRUE(log.ok()) << name << ": " << log.error;
    return log.lines;
  }

  // The names in the log folder exactly as they are on disk.
  std::vector<std::string> logNames() const {
    std::vector<std::string> names;
    kx::platform::FindEntry entry;
    auto finder = kx::platform::findFirst((state_ + "logerros\\*").c_str(), &entry);
    if (finder == nullptr) return names;
    do {
      if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
    } while (finder->next(&entry));
    return names;
  }

  // Sets the log's last-write time as the file system would have it after a
  // write at local time `local` in the zone: the files get the real clock's
  // times, while the writers live on the virtual clock.
  void lastWritten(const std::string& name, const kx::platform::CalendarTime& local,
                   int utcOffsetMinutes = 0) const {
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

  TempFolder root_;

 private:
  std::string state_;
};

}  // namespace kx::testing
