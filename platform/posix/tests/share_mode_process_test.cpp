// Share modes between processes (fork: POSIX only; on Windows they are the
// system's own).
#include <gtest/gtest.h>

#include "../../tests/share_matrix.h"
#include "../../tests/temp_folder.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/testing/child_process.h"

namespace kx::platform {
namespace {

using kx::testing::withChildHolding;
using testing::TempFolder;
using namespace testing::share;

TEST(ShareModes, MatrixAcrossProcesses) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  for (const ShareCase& c : kMatrix) {
    EXPECT_TRUE(withChildHolding(
        [&] {
          return openFile(path.c_str(), c.firstAccess, c.firstShare, Disposition::kOpenExisting) !=
                 kInvalidFile;
        },
        [&] {
          const FileHandle second =
              openFile(path.c_str(), c.secondAccess, c.secondShare, Disposition::kOpenExisting);
          EXPECT_EQ(second != kInvalidFile, c.secondOpens) << describe(c);
          if (second != kInvalidFile) closeFile(second);
        }))
        << describe(c);
  }
}

TEST(ShareModes, FileOpenInAnotherProcessCannotBeDeletedOrRenamed) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  ASSERT_TRUE(withChildHolding(
      [&] { return openFile(path.c_str(), R, SRW, Disposition::kOpenExisting) != kInvalidFile; },
      [&] {
        EXPECT_FALSE(deleteFile(path.c_str()));
        EXPECT_EQ(lastError(), kErrSharingViolation);
        EXPECT_FALSE(moveFile(path.c_str(), dir.path("g.dat").c_str()));
        EXPECT_EQ(lastError(), kErrSharingViolation);
      }));
  EXPECT_TRUE(deleteFile(path.c_str()));
}

TEST(ShareModes, LocksVanishWhenTheHoldingProcessEnds) {
  TempFolder dir;
  dir.write("f.dat", "data");
  const std::string path = dir.path("f.dat");
  ASSERT_TRUE(withChildHolding(
      [&] { return openFile(path.c_str(), RW, SNONE, Disposition::kOpenExisting) != kInvalidFile; },
      [] {}));
  const FileHandle h = openFile(path.c_str(), RW, SNONE, Disposition::kOpenExisting);
  EXPECT_NE(h, kInvalidFile);
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform
