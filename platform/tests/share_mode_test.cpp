// Share modes as Windows enforces them, between handles of one process (the
// same between processes: posix/tests/share_mode_process_test.cpp).
#include <gtest/gtest.h>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "share_matrix.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::TempFolder;
using namespace testing::share;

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
  // Replacing the open file would delete it: Windows answers access denied.
  EXPECT_FALSE(replaceFile(dir.path("other.dat").c_str(), path.c_str()));
  EXPECT_EQ(lastError(), kErrAccessDenied);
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

}  // namespace
}  // namespace kx::platform
