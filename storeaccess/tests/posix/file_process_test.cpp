// A file held by another process (fork: POSIX only; on Windows the share
// modes between processes are the system's own).
#include <gtest/gtest.h>

#include "../scratch_folder.h"
#include "kx/storeaccess/wrappers.h"
#include "kx/testing/child_process.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

constexpr KXHANDLE kUntouched = 0x5A5A;

TEST(FileOpen, FileHeldWithoutSharingByAnotherProcessIsAccessDenied) {
  ScratchFolder dir;
  dir.write("locked.dat", "x");
  const std::string path = dir.path("locked.dat");
  ASSERT_TRUE(kx::testing::withChildHolding(
      [&] {
        KXHANDLE h = 0;
        const int mode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;
        return FileOpen(path.c_str(), mode, &h) == 0;
      },
      [&] {
        KXHANDLE h = kUntouched;
        EXPECT_EQ(FileOpen(path.c_str(), RFOPEN_READ, &h), RFERR_ACCESS);
        EXPECT_EQ(h, kUntouched);
        EXPECT_EQ(FileCreate(path.c_str(), &h), RFERR_ACCESS);
      }));
  EXPECT_EQ(dir.read("locked.dat"), "x");
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(path.c_str(), RFOPEN_READ, &h), 0);
  FileClose(h);
}

}  // namespace
