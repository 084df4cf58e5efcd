#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kx/storeaccess/wrappers.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

constexpr KXHANDLE kUntouched = 0x5A5A;

TEST(FileOpen, MissingFileOrFolderIsNotFoundAndLeavesTheHandle) {
  ScratchFolder dir;
  for (const char* name : {"missing.txt", "nofolder\\missing.txt"}) {
    KXHANDLE h = kUntouched;
    EXPECT_EQ(FileOpen(dir.path(name).c_str(), RFOPEN_READ, &h), RFERR_NOTFOUND) << name;
    EXPECT_EQ(h, kUntouched);
  }
}

TEST(FileOpen, InvalidNameIsGenericAndClearsTheHandle) {
  ScratchFolder dir;
  KXHANDLE h = kUntouched;
  EXPECT_EQ(FileOpen(dir.path("bad|name.txt").c_str(), RFOPEN_READ, &h), RFERR_GENERIC);
  EXPECT_EQ(h, KXHANDLE{0});
}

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

TEST(FileOpen, DenyModesAgainstTheUsualModes) {
  ScratchFolder dir;
  dir.write("f", "x");
  const std::string path = dir.path("f");
  struct Case {
    int held;
    int asked;
    int result;
  } const cases[] = {
      {2, 2, 0},
      {3, 3, 0},
      {2 | RFOPEN_DENYWRITE, 2, 0},
      {2 | RFOPEN_DENYWRITE, 3, RFERR_ACCESS},
      {3, 2 | RFOPEN_DENYWRITE, RFERR_ACCESS},
      {2 | RFOPEN_DENYREAD, 2, RFERR_ACCESS},
      {1 | RFOPEN_DENYREAD, 1, 0},
  };
  for (const Case& c : cases) {
    KXHANDLE held = 0;
    ASSERT_EQ(FileOpen(path.c_str(), c.held, &held), 0);
    KXHANDLE asked = 0;
    EXPECT_EQ(FileOpen(path.c_str(), c.asked, &asked), c.result) << c.held << " " << c.asked;
    if (c.result == 0) FileClose(asked);
    FileClose(held);
  }
}

TEST(FileCreate, EmptiesAnExistingFile) {
  ScratchFolder dir;
  dir.write("f", "old content");
  KXHANDLE h = 0;
  ASSERT_EQ(FileCreate(dir.path("f").c_str(), &h), 0);
  EXPECT_NE(h, KXHANDLE{0});
  EXPECT_EQ(FileSize(h), 0);
  EXPECT_EQ(FileClose(h), 1);
  EXPECT_EQ(dir.read("f"), "");
}

TEST(FileIo, ReadWriteSeekTellSize) {
  ScratchFolder dir;
  KXHANDLE h = 0;
  ASSERT_EQ(FileCreate(dir.path("f").c_str(), &h), 0);
  EXPECT_EQ(FileWrite(h, "", 0), 1);
  EXPECT_EQ(FileWrite(h, "0123456789", 10), 1);
  EXPECT_EQ(FileTell(h), 10);
  EXPECT_EQ(FileSize(h), 10);
  EXPECT_EQ(FileSeek(h, -4, 2), 6);
  char buffer[8] = {};
  EXPECT_EQ(FileRead(h, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(FileRead(h, buffer, sizeof buffer), 0u);  // the end reads as 0
  EXPECT_EQ(FileSeek(h, -11, 1), -1);
  EXPECT_EQ(FileTell(h), 10);
  EXPECT_EQ(FileSeek(h, 0, 7), -1);
  EXPECT_EQ(FileFlush(h), 1);
  EXPECT_EQ(FileClose(h), 1);
}

TEST(FileIo, ReadOnlyHandleCannotWrite) {
  ScratchFolder dir;
  dir.write("f", "abc");
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(dir.path("f").c_str(), RFOPEN_READ, &h), 0);
  EXPECT_EQ(FileWrite(h, "x", 1), 0);
  EXPECT_EQ(FileTruncate(h, 1), 0);
  FileClose(h);
  EXPECT_EQ(dir.read("f"), "abc");
}

TEST(FileTruncate, CutsExtendsAndRefusesNegative) {
  ScratchFolder dir;
  dir.write("f", "0123456789");
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(dir.path("f").c_str(), 3, &h), 0);
  EXPECT_EQ(FileTruncate(h, 4), 1);
  EXPECT_EQ(FileSize(h), 4);
  EXPECT_EQ(FileTruncate(h, 100), 1);
  EXPECT_EQ(FileSize(h), 100);
  EXPECT_EQ(FileTruncate(h, -1), 0);
  EXPECT_EQ(FileSize(h), 100);
  FileClose(h);
  EXPECT_EQ(dir.read("f").substr(0, 5), std::string("0123\0", 5));
}

TEST(FileNames, ExistsDeleteRename) {
  ScratchFolder dir;
  dir.write("a.txt", "a");
  dir.write("b.txt", "b");
  EXPECT_EQ(FileExists(dir.path("A.TXT").c_str()), 1);
  EXPECT_EQ(FileExists(dir.windows().c_str()), 1);
  EXPECT_EQ(FileExists(dir.path("none").c_str()), 0);
  EXPECT_EQ(FileRename(dir.path("a.txt").c_str(), dir.path("b.txt").c_str()), 0);
  EXPECT_EQ(dir.read("b.txt"), "b");
  EXPECT_EQ(FileRename(dir.path("a.txt").c_str(), dir.path("c.txt").c_str()), 1);
  EXPECT_EQ(dir.read("c.txt"), "a");
  EXPECT_NE(FileDelete(dir.path("c.txt").c_str()), 0);
  EXPECT_EQ(FileDelete(dir.path("c.txt").c_str()), 0);
  EXPECT_FALSE(dir.exists("c.txt"));
}

TEST(FileTime, SetThenGetGivesBackSecondsAndMilliseconds) {
  ScratchFolder dir;
  dir.write("f", "x");
  const RFFILETIME set = {31, 12, 2023, 22, 45, 17, 689};
  const RFFILETIME copy = set;
  ASSERT_EQ(FileSetTimeByName(dir.path("f").c_str(), &set), 1);
  EXPECT_EQ(std::memcmp(&set, &copy, sizeof set), 0);
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(dir.path("f").c_str(), 2, &h), 0);
  RFFILETIME got = {};
  ASSERT_EQ(FileGetTime(h, &got), 1);
  EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);
  EXPECT_EQ(FileSetTime(h, &set), 0);  // a read-only handle may not change times
  FileClose(h);
  EXPECT_EQ(FileSetTimeByName(dir.path("missing").c_str(), &set), 0);
  const RFFILETIME bad = {30, 2, 2024, 0, 0, 0, 0};
  EXPECT_EQ(FileSetTimeByName(dir.path("f").c_str(), &bad), 0);
}

}  // namespace

namespace {

// Paths from outside: each names exactly one place inside what it names, or
// fails with the open result the caller expects.
TEST(FileCreate, OutsideInputStaysInsideItsFolder) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.nativePath("Loja"));
  setenv("KX_DRIVE_Q", dir.nativePath("Loja").c_str(), 1);
  unsetenv("KX_UNC_ROOT");
  struct Case {
    std::string path;
    int result;
    const char* createdAs;  // below the scratch folder, or null
  } const cases[] = {
      {"Q:\\..\\..\\escape.txt", 0, "Loja/escape.txt"},
      {"q:/caixa/../../../up.txt", 0, "Loja/up.txt"},
      {dir.path("LOJA\\Mixed.TXT"), 0, "Loja/Mixed.TXT"},
      {"Q:\\" + std::string(300, 'x'), RFERR_GENERIC, nullptr},
      {"Q:\\a*b", RFERR_GENERIC, nullptr},
      {"\\\\server\\share\\f.txt", RFERR_GENERIC, nullptr},
      {"R:\\f.txt", RFERR_NOTFOUND, nullptr},
  };
  for (const Case& c : cases) {
    KXHANDLE h = kUntouched;
    EXPECT_EQ(FileCreate(c.path.c_str(), &h), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_TRUE(dir.exists(c.createdAs)) << c.path;
      FileClose(h);
    } else if (c.result == RFERR_GENERIC) {
      EXPECT_EQ(h, KXHANDLE{0}) << c.path;
    }
  }
  unsetenv("KX_DRIVE_Q");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.native()) / "escape.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.native()), {}), 1);
}

}  // namespace
