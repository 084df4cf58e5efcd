// File faults asked for through the seam reach the file calls as the
// system's own failures would.
#include <gtest/gtest.h>

#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/testing/file_faults.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

constexpr std::uint32_t RW = kAccessRead | kAccessWrite;
constexpr std::uint32_t SRW = kShareRead | kShareWrite;

TEST(FileFaults, OpensOfTheNamedPathFailTheTimesAskedFor) {
  testing::TempFolder dir;
  kx::testing::FileFaults faults;
  faults.failOpens("TARGET", 2, kErrAccessDenied);
  const std::string target = dir.path("target.log");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(openFile(target.c_str(), RW, SRW, Disposition::kOpenAlways), kInvalidFile);
    EXPECT_EQ(lastError(), kErrAccessDenied);
  }
  const std::string other = dir.path("other.log");
  const FileHandle h = openFile(other.c_str(), RW, SRW, Disposition::kOpenAlways);
  EXPECT_NE(h, kInvalidFile);
  closeFile(h);
  const FileHandle third = openFile(target.c_str(), RW, SRW, Disposition::kOpenAlways);
  EXPECT_NE(third, kInvalidFile);
  closeFile(third);
  EXPECT_EQ(faults.failedOpens(), 2);
}

TEST(FileFaults, AWriteMovesPartThenFailsAsOnAFullDisk) {
  testing::TempFolder dir;
  const std::string path = dir.path("f");
  const FileHandle h = openFile(path.c_str(), RW, SRW, Disposition::kCreateAlways);
  ASSERT_NE(h, kInvalidFile);
  {
    kx::testing::FileFaults faults;
    faults.failWrites(1, 4, 1);
    std::uint32_t done = 0;
    EXPECT_TRUE(writeFile(h, "first", 5, &done));
    EXPECT_FALSE(writeFile(h, "second", 6, &done));
    EXPECT_EQ(lastError(), kErrDiskFull);
    EXPECT_EQ(done, 4u);
    EXPECT_TRUE(writeFile(h, "!", 1, &done));

    faults.failReads(1);
    char buffer[16];
    seekFile(h, 0, 0, nullptr);
    EXPECT_FALSE(readFile(h, buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(readFile(h, buffer, sizeof buffer, &done));
    EXPECT_EQ(std::string(buffer, done), "firstseco!");
  }
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform

namespace kx::platform {
namespace {

// A positional call stands for a seek and a read or write: a test that fails
// either fails it, with the counts a seek-then-read caller would see.
TEST(FileFaults, PositionalCallsMeetSeekAndTransferFaults) {
  testing::TempFolder dir;
  const std::string path = dir.path("f");
  const FileHandle h = openFile(path.c_str(), RW, SRW, Disposition::kCreateAlways);
  ASSERT_NE(h, kInvalidFile);
  {
    kx::testing::FileFaults faults;
    std::uint32_t done = 0;
    char buffer[8] = {};
    faults.failSeeks(1, 1);
    EXPECT_TRUE(writeFileAt(h, "abcdef", 6, 0, &done));
    EXPECT_FALSE(readFileAt(h, buffer, 2, 1, &done));
    EXPECT_EQ(faults.failedSeeks(), 1);
    faults.failReads(1);
    EXPECT_FALSE(readFileAt(h, buffer, 2, 1, &done));
    EXPECT_EQ(lastError(), kErrGenFailure);
    faults.failWrites(1, 2);
    EXPECT_FALSE(writeFileAt(h, "XYZ", 3, 3, &done));
    EXPECT_EQ(lastError(), kErrDiskFull);
    EXPECT_EQ(done, 2u);
    ASSERT_TRUE(readFileAt(h, buffer, sizeof buffer, 0, &done));
    EXPECT_EQ(std::string(buffer, done), "abcXYf");
  }
  closeFile(h);
}

TEST(FileFaults, SeeksFlushesAndRenamesFailAfterTheOnesSkipped) {
  testing::TempFolder dir;
  const std::string path = dir.path("f");
  const std::string moved = dir.path("g");
  const FileHandle h = openFile(path.c_str(), RW, SRW, Disposition::kCreateAlways);
  ASSERT_NE(h, kInvalidFile);
  {
    kx::testing::FileFaults faults;
    faults.failSeeks(1, 1);
    faults.failFlushes(1, 0, kErrDiskFull);
    faults.failRenames(1);
    std::int64_t at = 0;
    EXPECT_TRUE(seekFile(h, 0, 0, &at));
    EXPECT_FALSE(seekFile(h, 0, 0, &at));
    EXPECT_EQ(lastError(), kErrGenFailure);
    EXPECT_TRUE(seekFile(h, 0, 0, &at));
    EXPECT_FALSE(flushFile(h));
    EXPECT_EQ(lastError(), kErrDiskFull);
    EXPECT_TRUE(flushFile(h));
    closeFile(h);
    EXPECT_FALSE(moveFile(path.c_str(), moved.c_str()));
    EXPECT_EQ(lastError(), kErrSharingViolation);
    EXPECT_EQ(faults.failedSeeks() + faults.failedFlushes() + faults.failedRenames(), 3);
  }
  EXPECT_TRUE(replaceFile(path.c_str(), moved.c_str()));
  EXPECT_TRUE(flushDirectory(dir.path("").c_str()));
  kx::testing::FileFaults faults;
  faults.failFlushes(1);
  EXPECT_FALSE(flushDirectory(dir.path("").c_str()));
  EXPECT_FALSE(flushDirectory(dir.path("absent").c_str()));
}

}  // namespace
}  // namespace kx::platform
