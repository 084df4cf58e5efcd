// Share modes between processes (fork: POSIX only; on Windows they are the
// system's own).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../tests/share_matrix.h"
#include "../../tests/temp_folder.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::platform {
namespace {

using testing::TempFolder;
using namespace testing::share;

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
