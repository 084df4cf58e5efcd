#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "kx/platform/file.h"
#include "kx/platform/os.h"
#include "kx/storeaccess/wrappers.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/scoped_env.h"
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

// A seek whose position would pass 32 bits answers -1 and leaves the file
// where it was, so the next write lands there and not past 4 GB. The sparse
// file is made through the platform layer: the 32-bit Windows runtime's
// resize_file stops at 2 GB.
TEST(FileIo, SeekPastFourGigabytesLeavesThePosition) {
  ScratchFolder dir;
  namespace platform = kx::platform;
  const platform::FileHandle big =
      platform::openFile(dir.path("big.dat").c_str(), platform::kAccessWrite, platform::kShareNone,
                         platform::Disposition::kCreateAlways);
  ASSERT_NE(big, platform::kInvalidFile);
  ASSERT_TRUE(platform::seekFile(big, (std::int64_t{5} << 30) + 7, 0, nullptr));
  ASSERT_TRUE(platform::setEndOfFile(big));
  platform::closeFile(big);
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(dir.path("big.dat").c_str(), RFOPEN_READ | RFOPEN_WRITE, &h), 0);

  EXPECT_EQ(FileSeek(h, 0, 2), -1) << "the end lies past 4 GB";
  EXPECT_EQ(FileTell(h), 0);
  EXPECT_EQ(FileSeek(h, -7, 2), -1);
  EXPECT_EQ(FileTell(h), 0);
  EXPECT_EQ(FileWrite(h, "A", 1), 1);
  EXPECT_EQ(FileTell(h), 1);

  // From the current position: 0xFFFFFFFE is the last 32-bit position
  // before the one the platform cannot tell from a failure.
  EXPECT_EQ(FileSeek(h, 0x7FFFFFFF, 0), 0x7FFFFFFF);
  EXPECT_EQ(FileSeek(h, 0x7FFFFFFF, 1), -2);
  EXPECT_EQ(FileSeek(h, 2, 1), -1);
  EXPECT_EQ(FileSeek(h, 0x7FFFFFFF, 1), -1);
  EXPECT_EQ(FileTell(h), -2);
  EXPECT_EQ(FileWrite(h, "B", 1), 1);

  EXPECT_EQ(FileSize(h), (1 << 30) + 7) << "low half of 5 GB + 7: nothing written past it";
  char byte = 0;
  ASSERT_EQ(FileSeek(h, 0, 0), 0);
  EXPECT_EQ(FileRead(h, &byte, 1), 1u);
  EXPECT_EQ(byte, 'A');
  ASSERT_EQ(FileSeek(h, 0x7FFFFFFF, 0), 0x7FFFFFFF);
  ASSERT_EQ(FileSeek(h, 0x7FFFFFFF, 1), -2);
  EXPECT_EQ(FileRead(h, &byte, 1), 1u);
  EXPECT_EQ(byte, 'B');
  EXPECT_EQ(FileClose(h), 1);
  // The file did not grow: nothing was written at its end either.
  const platform::FileHandle check =
      platform::openFile(dir.path("big.dat").c_str(), platform::kAccessRead, platform::kShareRead,
                         platform::Disposition::kOpenExisting);
  ASSERT_NE(check, platform::kInvalidFile);
  std::uint64_t size = 0;
  EXPECT_TRUE(platform::fileSize(check, &size));
  EXPECT_EQ(size, (std::uint64_t{5} << 30) + 7);
  platform::closeFile(check);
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
  EXPECT_EQ(FileExists(dir.folderName().c_str()), 1);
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
  // A read-only handle may not change times. Windows refuses; wine, where the
  // Windows tests run, lets it.
  if (!kx::platform::kIsWindows) {
    EXPECT_EQ(FileSetTime(h, &set), 0);
  }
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
  KX_SKIP_ON_WINDOWS("drive letters and shares are mapped by the POSIX backend");
  ScratchFolder dir;
  std::filesystem::create_directory(dir.nativePath("Loja"));
  std::optional<kx::testing::ScopedEnv> drive(std::in_place, "KX_DRIVE_Q", dir.nativePath("Loja"));
  kx::testing::ScopedEnv noShares("KX_UNC_ROOT", std::nullopt);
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
  drive.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.native()) / "escape.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.native()), {}), 1);
}

}  // namespace
