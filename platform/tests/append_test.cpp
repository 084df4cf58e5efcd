// Append access: every write lands at the end of the file, wherever other
// handles have written, and an appending handle counts as a writer for
// share modes.
#include <gtest/gtest.h>

#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/testing/file_faults.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

constexpr std::uint32_t SRW = kShareRead | kShareWrite;

// A short write counts as a failure, even when writeFile reports success.
bool put(FileHandle h, const std::string& text) {
  std::uint32_t done = 0;
  return writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), &done) &&
         done == text.size();
}

TEST(AppendAccess, WritesLandAtTheEndWhateverOtherHandlesDid) {
  TempFolder dir;
  const std::string path = dir.path("log");
  const FileHandle appender = openFile(path.c_str(), kAccessAppend, SRW, Disposition::kCreateNew);
  ASSERT_NE(appender, kInvalidFile);
  const FileHandle writer =
      openFile(path.c_str(), kAccessRead | kAccessWrite, SRW, Disposition::kOpenExisting);
  ASSERT_NE(writer, kInvalidFile);

  EXPECT_TRUE(put(writer, "0123456789"));
  // The appender has written nothing yet, but "x" must land after the writer's ten digits, at
  // offset 10.
  EXPECT_TRUE(put(appender, "x"));
  std::int64_t position = 0;
  EXPECT_TRUE(seekFile(writer, 0, 0, &position));
  // Overwrites "01" at the start and leaves the length alone, so "y" still goes right after "x".
  EXPECT_TRUE(put(writer, "ab"));
  EXPECT_TRUE(put(appender, "y"));
  const FileHandle second = openFile(path.c_str(), kAccessAppend, SRW, Disposition::kOpenExisting);
  ASSERT_NE(second, kInvalidFile);
  EXPECT_TRUE(put(second, "z"));
  // The first appender's last write ended before "z"; it must find the new end, not continue from
  // its own position.
  EXPECT_TRUE(put(appender, "!"));
  closeFile(second);
  closeFile(writer);
  closeFile(appender);

  // "ab" over "01", the remaining digits, then x, y, z and ! in the order they were written.
  EXPECT_EQ(dir.read("log"), "ab23456789xyz!");
}

TEST(AppendAccess, AnAppenderIsAWriterForShareModes) {
  TempFolder dir;
  const std::string path = dir.path("log");
  const FileHandle reader =
      openFile(path.c_str(), kAccessRead, kShareRead, Disposition::kCreateNew);
  ASSERT_NE(reader, kInvalidFile);
  // The appender itself shares everything; it is the reader, sharing reading only, that shuts it
  // out.
  EXPECT_EQ(openFile(path.c_str(), kAccessAppend, SRW, Disposition::kOpenExisting), kInvalidFile);
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(reader);

  const FileHandle appender =
      openFile(path.c_str(), kAccessAppend, SRW, Disposition::kOpenExisting);
  ASSERT_NE(appender, kInvalidFile);
  // The other way round: with an appender open, a reader that does not share writing is refused.
  EXPECT_EQ(openFile(path.c_str(), kAccessRead, kShareRead, Disposition::kOpenExisting),
            kInvalidFile);
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(appender);
}

TEST(FileTimeSeam, TestsCanMakeReadingAFileTimeFail) {
  TempFolder dir;
  dir.write("f", "x");
  const FileHandle h =
      openFile(dir.path("f").c_str(), kAccessRead, SRW, Disposition::kOpenExisting);
  ASSERT_NE(h, kInvalidFile);
  CalendarTime utc;
  {
    // The fault is asked for once and lives in this block, so the same handle reads its time
    // normally afterwards.
    kx::testing::FileFaults faults;
    faults.failFileTimes(1);
    EXPECT_FALSE(fileLastWriteTime(h, &utc));
    EXPECT_EQ(lastError(), kErrAccessDenied);
    EXPECT_EQ(faults.failedFileTimes(), 1);
  }
  EXPECT_TRUE(fileLastWriteTime(h, &utc));
  EXPECT_GE(utc.year, 2000);
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform
