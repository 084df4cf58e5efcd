// A file held by another process (fork: POSIX only; on Windows the share
// modes between processes are the system's own).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../scratch_folder.h"
#include "kx/storeaccess/wrappers.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

constexpr KXHANDLE kUntouched = 0x5A5A;

TEST(FileOpen, FileHeldWithoutSharingByAnotherProcessIsAccessDenied) {
  ScratchFolder dir;
  dir.write("locked.dat", "x");
  const std::string path = dir.path("locked.dat");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KXHANDLE h = 0;
    const int mode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;
    const char answer = FileOpen(path.c_str(), mode, &h) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  KXHANDLE h = kUntouched;
  EXPECT_EQ(FileOpen(path.c_str(), RFOPEN_READ, &h), RFERR_ACCESS);
  EXPECT_EQ(h, kUntouched);
  EXPECT_EQ(FileCreate(path.c_str(), &h), RFERR_ACCESS);
  (void)!write(release[1], "x", 1);
  waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_EQ(dir.read("locked.dat"), "x");
  ASSERT_EQ(FileOpen(path.c_str(), RFOPEN_READ, &h), 0);
  FileClose(h);
}

}  // namespace
