#include "kx/platform/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

constexpr std::uint32_t RW = kAccessRead | kAccessWrite;
constexpr std::uint32_t SRW = kShareRead | kShareWrite;

class FileTest : public ::testing::Test {
 protected:
  FileHandle open(const std::string& name, std::uint32_t access, Disposition d) {
    return openFile(dir.path(name).c_str(), access, SRW, d);
  }
  TempFolder dir;
};

TEST_F(FileTest, DispositionsOnPresentAndAbsentFiles) {
  struct Case {
    Disposition disposition;
    bool present;
    bool opens;
    std::uint32_t error;  // lastError after the call
    const char* contentAfter;
  } const cases[] = {
      {Disposition::kCreateNew, false, true, kErrSuccess, ""},
      {Disposition::kCreateNew, true, false, kErrFileExists, "old"},
      {Disposition::kCreateAlways, false, true, kErrSuccess, ""},
      {Disposition::kCreateAlways, true, true, kErrAlreadyExists, ""},
      {Disposition::kOpenExisting, false, false, kErrFileNotFound, nullptr},
      {Disposition::kOpenExisting, true, true, kErrSuccess, "old"},
      {Disposition::kOpenAlways, false, true, kErrSuccess, ""},
      {Disposition::kOpenAlways, true, true, kErrAlreadyExists, "old"},
      {Disposition::kTruncateExisting, false, false, kErrFileNotFound, nullptr},
      {Disposition::kTruncateExisting, true, true, kErrSuccess, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(n++);
    if (c.present) dir.write(name, "old");
    const FileHandle h = open(name, RW, c.disposition);
    EXPECT_EQ(h != kInvalidFile, c.opens) << name;
    EXPECT_EQ(lastError(), c.error) << name;
    if (h != kInvalidFile) closeFile(h);
    if (c.contentAfter != nullptr) {
      EXPECT_EQ(dir.read(name), c.contentAfter) << name;
    } else {
      EXPECT_FALSE(dir.exists(name)) << name;
    }
  }
}

TEST_F(FileTest, MissingFolderIsPathNotFound) {
  EXPECT_EQ(open("nofolder\\f.txt", RW, Disposition::kOpenAlways), kInvalidFile);
  EXPECT_EQ(lastError(), kErrPathNotFound);
  EXPECT_EQ(open("nofolder\\f.txt", RW, Disposition::kOpenExisting), kInvalidFile);
  EXPECT_EQ(lastError(), kErrPathNotFound);
}

TEST_F(FileTest, FolderOpenedAsFileIsAccessDenied) {
  std::filesystem::create_directory(dir.nativePath("sub"));
  for (std::uint32_t access : {0u, std::uint32_t{kAccessRead}, RW}) {
    EXPECT_EQ(open("sub", access, Disposition::kOpenExisting), kInvalidFile);
    EXPECT_EQ(lastError(), kErrAccessDenied);
  }
}

TEST_F(FileTest, ReadOnlyFileRefusesWritersEvenToRoot) {
  dir.write("ro.txt", "x");
  ASSERT_TRUE(setFileAttributes(dir.path("ro.txt").c_str(), kAttrReadOnly));
  struct Case {
    std::uint32_t access;
    Disposition disposition;
    std::uint32_t error;
  } const refused[] = {
      {kAccessWrite, Disposition::kOpenExisting, kErrAccessDenied},
      {kAccessRead, Disposition::kCreateAlways, kErrAccessDenied},
      // Creating a new file fails on the name, before any write is asked for.
      {RW, Disposition::kCreateNew, kErrFileExists},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(open("ro.txt", c.access, c.disposition), kInvalidFile)
        << static_cast<int>(c.disposition);
    EXPECT_EQ(lastError(), c.error) << static_cast<int>(c.disposition);
  }
  const FileHandle reader = open("ro.txt", kAccessRead, Disposition::kOpenExisting);
  EXPECT_NE(reader, kInvalidFile);
  closeFile(reader);
  EXPECT_EQ(dir.read("ro.txt"), "x");
}

TEST_F(FileTest, ReadWriteSeekAndSize) {
  const FileHandle h = open("data.bin", RW, Disposition::kCreateNew);
  ASSERT_NE(h, kInvalidFile);
  std::uint32_t done = 99;
  ASSERT_TRUE(writeFile(h, "hello world", 11, &done));
  EXPECT_EQ(done, 11u);
  std::int64_t position = -1;
  ASSERT_TRUE(seekFile(h, -5, 2, &position));
  EXPECT_EQ(position, 6);
  char buffer[16] = {};
  ASSERT_TRUE(readFile(h, buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "world");
  ASSERT_TRUE(readFile(h, buffer, sizeof buffer, &done));  // at the end: success, nothing
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(seekFile(h, 20, 0, &position));
  ASSERT_TRUE(setEndOfFile(h));
  std::uint64_t size = 0;
  ASSERT_TRUE(fileSize(h, &size));
  EXPECT_EQ(size, 20u);
  ASSERT_TRUE(seekFile(h, 2, 0, nullptr));
  ASSERT_TRUE(setEndOfFile(h));
  ASSERT_TRUE(fileSize(h, &size));
  EXPECT_EQ(size, 2u);
  EXPECT_TRUE(flushFile(h));
  closeFile(h);
}

TEST_F(FileTest, PositionalReadsAndWritesUseTheirOffsetOnly) {
  const FileHandle h = open("pos.bin", RW, Disposition::kCreateNew);
  ASSERT_NE(h, kInvalidFile);
  std::uint32_t done = 99;
  ASSERT_TRUE(writeFileAt(h, "0123456789", 10, 0, &done));
  EXPECT_EQ(done, 10u);
  ASSERT_TRUE(writeFileAt(h, "ab", 2, 4, &done));
  // Past the end: the gap reads as zeros, as after a seek and a write.
  ASSERT_TRUE(writeFileAt(h, "Z", 1, 12, &done));
  struct Case {
    std::uint64_t offset;
    std::uint32_t length;
    std::string expected;
  } const cases[] = {
      {0, 13, std::string("0123ab6789\0\0Z", 13)},
      {3, 4, "3ab6"},
      {11, 8, std::string("\0Z", 2)},  // up to the end only
      {13, 4, ""},                     // at the end: success, nothing
      {4000, 4, ""},                   // past it
  };
  for (const Case& c : cases) {
    char buffer[32] = {};
    done = 99;
    ASSERT_TRUE(readFileAt(h, buffer, c.length, c.offset, &done)) << c.offset;
    EXPECT_EQ(std::string(buffer, done), c.expected) << c.offset;
  }
  // The sequential calls work on after the positional ones, from a seek.
  ASSERT_TRUE(seekFile(h, 8, 0, nullptr));
  char tail[8] = {};
  ASSERT_TRUE(readFile(h, tail, 2, &done));
  EXPECT_EQ(std::string(tail, done), "89");
  closeFile(h);
}

TEST_F(FileTest, PositionalCallsKeepAccessAndHandleChecks) {
  dir.write("f", "abc");
  const FileHandle reader = open("f", kAccessRead, Disposition::kOpenExisting);
  ASSERT_NE(reader, kInvalidFile);
  std::uint32_t done = 0;
  EXPECT_FALSE(writeFileAt(reader, "x", 1, 0, &done));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  ASSERT_TRUE(closeFile(reader));
  char c = 0;
  EXPECT_FALSE(readFileAt(reader, &c, 1, 0, &done));
  EXPECT_EQ(lastError(), kErrInvalidHandle);
  EXPECT_FALSE(readFileAt(kInvalidFile, &c, 1, 0, &done));
  EXPECT_EQ(lastError(), kErrInvalidHandle);
  const FileHandle writer = open("f", kAccessWrite, Disposition::kOpenExisting);
  ASSERT_NE(writer, kInvalidFile);
  EXPECT_FALSE(readFileAt(writer, &c, 1, 0, &done));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  closeFile(writer);
  EXPECT_EQ(dir.read("f"), "abc");
}

TEST_F(FileTest, NegativeSeekFailsAndKeepsThePosition) {
  dir.write("f", "abcdef");
  const FileHandle h = open("f", kAccessRead, Disposition::kOpenExisting);
  ASSERT_NE(h, kInvalidFile);
  std::int64_t position = 0;
  ASSERT_TRUE(seekFile(h, 3, 0, &position));
  EXPECT_FALSE(seekFile(h, -4, 1, &position));
  EXPECT_EQ(lastError(), kErrInvalidParameter);
  EXPECT_FALSE(seekFile(h, -7, 2, &position));
  EXPECT_FALSE(seekFile(h, 0, 3, &position));
  ASSERT_TRUE(seekFile(h, 0, 1, &position));
  EXPECT_EQ(position, 3);
  closeFile(h);
}

TEST_F(FileTest, AccessIsEnforcedPerHandle) {
  dir.write("f", "abc");
  const FileHandle reader = open("f", kAccessRead, Disposition::kOpenExisting);
  ASSERT_NE(reader, kInvalidFile);
  std::uint32_t done = 0;
  EXPECT_FALSE(writeFile(reader, "x", 1, &done));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  EXPECT_FALSE(setEndOfFile(reader));
  closeFile(reader);
  const FileHandle writer = open("f", kAccessWrite, Disposition::kOpenExisting);
  ASSERT_NE(writer, kInvalidFile);
  char c;
  EXPECT_FALSE(readFile(writer, &c, 1, &done));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  closeFile(writer);
  EXPECT_EQ(dir.read("f"), "abc");
}

TEST_F(FileTest, ClosedOrForeignHandlesAreInvalid) {
  const FileHandle h = open("f", RW, Disposition::kCreateAlways);
  ASSERT_NE(h, kInvalidFile);
  EXPECT_NE(h, FileHandle{0});
  EXPECT_LE(h, FileHandle{0xFFFFFFFFu});
  ASSERT_TRUE(closeFile(h));
  std::uint32_t done = 0;
  EXPECT_FALSE(closeFile(h));
  EXPECT_EQ(lastError(), kErrInvalidHandle);
  for (FileHandle bad : {FileHandle{0}, FileHandle{1}, kInvalidFile}) {
    EXPECT_FALSE(writeFile(bad, "x", 1, &done));
    EXPECT_EQ(lastError(), kErrInvalidHandle);
  }
}

TEST_F(FileTest, LastWriteTimeRoundTripsInUtcWithMilliseconds) {
  const FileHandle h = open("t", RW, Disposition::kCreateAlways);
  ASSERT_NE(h, kInvalidFile);
  CalendarTime set;
  set.year = 2021;
  set.month = 2;
  set.day = 28;
  set.hour = 23;
  set.minute = 59;
  set.second = 58;
  set.milliseconds = 321;
  ASSERT_TRUE(setFileLastWriteTime(h, set));
  CalendarTime got;
  ASSERT_TRUE(fileLastWriteTime(h, &got));
  EXPECT_EQ(got.year, 2021);
  EXPECT_EQ(got.month, 2);
  EXPECT_EQ(got.day, 28);
  EXPECT_EQ(got.hour, 23);
  EXPECT_EQ(got.minute, 59);
  EXPECT_EQ(got.second, 58);
  EXPECT_EQ(got.milliseconds, 321);
  EXPECT_EQ(got.dayOfWeek, 0);  // a Sunday
  const auto written =
      std::chrono::file_clock::to_sys(std::filesystem::last_write_time(dir.nativePath("t")));
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(written).time_since_epoch().count(),
            1614556798);  // 2021-02-28 23:59:58 UTC
  set.day = 29;           // not a leap year
  EXPECT_FALSE(setFileLastWriteTime(h, set));
  EXPECT_EQ(lastError(), kErrInvalidParameter);
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform
