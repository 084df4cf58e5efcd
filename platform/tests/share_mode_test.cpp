// Share modes as Windows enforces them, between handles of one process and
// between processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

constexpr std::uint32_t R = kAccessRead, W = kAccessWrite, RW = R | W;
constexpr std::uint32_t SR = kShareRead, SW = kShareWrite, SRW = SR | SW, SNONE = kShareNone;

struct ShareCase {
  std::uint32_t firstAccess, firstShare;
  std::uint32_t secondAccess, secondShare;
  bool secondOpens;
};

// Each row: a handle is open as (first), then another open asks for (second).
const ShareCase kMatrix[] = {
    {R, SR, R, SR, true},
    {R, SR, W, SRW, false},
    {R, SRW, W, SRW, true},
    {R, SRW, R, SW, false},
    {W, SR, R, SRW, true},
    {W, SR, W, SRW, false},
    {W, SW, W, SW, true},
    {W, SW, R, SRW, false},
    {RW, SRW, RW, SRW, true},
    {RW, SRW, R, SR, false},
    {RW, SNONE, R, SRW, false},
    {R, SR, R, SNONE, false},
    {R, SRW, RW, SRW, true},
    {RW, SR, R, SRW, true},
    {RW, SR, W, SRW, false},
    // Handles without data access neither check nor restrict.
    {0, SNONE, RW, SNONE, true},
    {RW, SNONE, 0, SNONE, true},
};

std::string describe(const ShareCase& c) {
  return "first " + std::to_string(c.firstAccess) + "/" + std::to_string(c.firstShare) +
         " second " + std::to_string(c.secondAccess) + "/" + std::to_string(c.secondShare);
}

// Runs `hold` in a child process that keeps its handles open until told to
// exit, and `probe` in this process meanwhile.
template <typename Hold, typename Probe>
void withChildHolding(Hold hold, Probe probe) {
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char ok = hold() ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  probe();
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(ShareModes, MatrixWithinOneProcess) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  for (const ShareCase& c : kMatrix) {
    const FileHandle first =
        openFile(path.c_str(), c.firstAccess, c.firstShare, Disposition::kOpenExisting);
    ASSERT_NE(first, kInvalidFile) << describe(c);
    const FileHandle second =
        openFile(path.c_str(), c.secondAccess, c.secondShare, Disposition::kOpenExisting);
    if (c.secondOpens) {
      EXPECT_NE(second, kInvalidFile) << describe(c);
    } else {
      EXPECT_EQ(second, kInvalidFile) << describe(c);
      EXPECT_EQ(lastError(), kErrSharingViolation) << describe(c);
    }
    if (second != kInvalidFile) closeFile(second);
    closeFile(first);
  }
}

TEST(ShareModes, MatrixAcrossProcesses) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  for (const ShareCase& c : kMatrix) {
    withChildHolding(
        [&] {
          return openFile(path.c_str(), c.firstAccess, c.firstShare, Disposition::kOpenExisting) !=
                 kInvalidFile;
        },
        [&] {
          const FileHandle second =
              openFile(path.c_str(), c.secondAccess, c.secondShare, Disposition::kOpenExisting);
          EXPECT_EQ(second != kInvalidFile, c.secondOpens) << describe(c);
          if (second != kInvalidFile) closeFile(second);
        });
  }
}

TEST(ShareModes, ClosingReleasesTheDenial) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  const FileHandle exclusive = openFile(path.c_str(), RW, SNONE, Disposition::kOpenExisting);
  ASSERT_NE(exclusive, kInvalidFile);
  EXPECT_EQ(openFile(path.c_str(), R, SRW, Disposition::kOpenExisting), kInvalidFile);
  ASSERT_TRUE(closeFile(exclusive));
  const FileHandle again = openFile(path.c_str(), R, SRW, Disposition::kOpenExisting);
  EXPECT_NE(again, kInvalidFile);
  closeFile(again);
}

TEST(ShareModes, DeniedCreateAlwaysLeavesTheContent) {
  TempFolder dir;
  dir.write("f.dat", "keep me");
  const std::string path = dir.path("f.dat");
  const FileHandle reader = openFile(path.c_str(), R, SR, Disposition::kOpenExisting);
  ASSERT_NE(reader, kInvalidFile);
  EXPECT_EQ(openFile(path.c_str(), RW, SRW, Disposition::kCreateAlways), kInvalidFile);
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(reader);
  EXPECT_EQ(dir.read("f.dat"), "keep me");
}

TEST(ShareModes, OpenFileCannotBeDeletedOrRenamed) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  const std::string moved = dir.path("g.dat");
  const FileHandle h = openFile(path.c_str(), RW, SRW, Disposition::kOpenExisting);
  ASSERT_NE(h, kInvalidFile);
  EXPECT_FALSE(deleteFile(path.c_str()));
  EXPECT_EQ(lastError(), kErrSharingViolation);
  EXPECT_FALSE(moveFile(path.c_str(), moved.c_str()));
  EXPECT_EQ(lastError(), kErrSharingViolation);
  dir.write("other.dat", "other");
  EXPECT_FALSE(replaceFile(dir.path("other.dat").c_str(), path.c_str()));
  EXPECT_EQ(lastError(), kErrSharingViolation);
  EXPECT_FALSE(replaceFile(path.c_str(), dir.path("other.dat").c_str()));
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(h);
  EXPECT_TRUE(moveFile(path.c_str(), moved.c_str()));
  EXPECT_TRUE(deleteFile(moved.c_str()));
  EXPECT_FALSE(dir.exists("g.dat"));
}

TEST(ShareModes, DeleteSharingAllowsDelete) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  const FileHandle h = openFile(path.c_str(), R, SRW | kShareDelete, Disposition::kOpenExisting);
  ASSERT_NE(h, kInvalidFile);
  EXPECT_TRUE(deleteFile(path.c_str()));
  closeFile(h);
}

TEST(ShareModes, FileOpenInAnotherProcessCannotBeDeletedOrRenamed) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  withChildHolding(
      [&] { return openFile(path.c_str(), R, SRW, Disposition::kOpenExisting) != kInvalidFile; },
      [&] {
        EXPECT_FALSE(deleteFile(path.c_str()));
        EXPECT_EQ(lastError(), kErrSharingViolation);
        EXPECT_FALSE(moveFile(path.c_str(), dir.path("g.dat").c_str()));
        EXPECT_EQ(lastError(), kErrSharingViolation);
      });
  EXPECT_TRUE(deleteFile(path.c_str()));
}

TEST(ShareModes, LocksVanishWhenTheHoldingProcessEnds) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  withChildHolding(
      [&] { return openFile(path.c_str(), RW, SNONE, Disposition::kOpenExisting) != kInvalidFile; },
      [] {});
  const FileHandle h = openFile(path.c_str(), RW, SNONE, Disposition::kOpenExisting);
  EXPECT_NE(h, kInvalidFile);
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform
