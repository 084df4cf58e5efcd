#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "kx/storeaccess/wrappers.h"
#include "kx/testing/guarded.h"
#include "kx/testing/scoped_env.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;
using kx::testing::Guarded;

// True when the buffer's usable bytes hold a NUL.
bool terminated(const Guarded& buffer) {
  return std::memchr(buffer.data(), '\0', buffer.size()) != nullptr;
}

TEST(StrPrintfN, CutsTerminatesAndSaysSo) {
  struct Case {
    std::size_t size;
    const char* text;
    int result;
  } const cases[] = {
      {16, "abc 42", 6}, {7, "abc 42", 6}, {6, "abc 4", -1}, {1, "", -1}, {2, "a", -1},
  };
  for (const Case& c : cases) {
    Guarded out("out", c.size);
    EXPECT_EQ(StrPrintfN(out.chars(), out.size(), "%s %d", "abc", 42), c.result) << c.size;
    EXPECT_STREQ(out.chars(), c.text);
    EXPECT_TRUE(out.check());
  }
  EXPECT_EQ(StrPrintfN(nullptr, 0, "%d", 1), -1);
  char room[32];
  EXPECT_EQ(StrPrintf(room, "%05d|%s", 42, "x"), 7);
  EXPECT_STREQ(room, "00042|x");
}

TEST(PathAddSlash, AddsOnlyWhereMissing) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {{"", ""}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"x", "x\\"}};
  for (const Case& c : cases) {
    char buffer[16];
    std::strcpy(buffer, c.in);
    PathAddSlash(buffer);
    EXPECT_STREQ(buffer, c.out);
  }
}

TEST(PathDirLen, UpToTheLastBackslash) {
  EXPECT_EQ(PathDirLen("b.txt"), 0);
  EXPECT_EQ(PathDirLen("C:\\a\\b.txt"), 5);
  EXPECT_EQ(PathDirLen("C:\\a\\"), 5);
  EXPECT_EQ(PathDirLen("\\\\srv\\sh\\f"), 9);
  EXPECT_EQ(PathDirLen(""), 0);
}

TEST(PathFullDir, FullFormWithTrailingBackslash) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"C:\\a\\b\\..\\c", "C:\\a\\c\\"},
      {"C:\\a\\", "C:\\a\\"},
      {"C:\\..\\..\\x", "C:\\x\\"},
      {"\\\\srv\\share\\..\\..\\up", "\\\\srv\\share\\up\\"},
      {"c:/x/y", "c:\\x\\y\\"},
      {"bad|name", "bad|name\\"},  // unresolvable: the text itself
  };
  for (const Case& c : cases) {
    Guarded path("path", kPathFullDirRoom);
    std::strcpy(path.chars(), c.in);
    EXPECT_EQ(PathFullDir(path.chars()), path.chars());
    EXPECT_STREQ(path.chars(), c.out) << c.in;
  }
  Guarded relative("relative", kPathFullDirRoom);
  std::strcpy(relative.chars(), "sub");
  PathFullDir(relative.chars());
  EXPECT_EQ(std::string(relative.chars()),
            kx::platform::windowsForm(std::filesystem::current_path().string()) + "\\sub\\");
}

// A full path of 255 characters leaves no room for the backslash in 256
// bytes: the result is an empty text, never a byte past the buffer and never
// a cut path naming another folder.
TEST(PathFullDir, PathThatDoesNotFitGivesEmptyTextWithinTheBuffer) {
  for (std::size_t length : {254u, 255u}) {
    Guarded path("path", kPathFullDirRoom);
    const std::string text = "C:\\" + std::string(length - 3, 'd');
    std::strcpy(path.chars(), text.c_str());
    PathFullDir(path.chars());
    EXPECT_TRUE(path.check()) << length;
    EXPECT_TRUE(terminated(path)) << length;
    if (length == 254) {
      EXPECT_EQ(std::string(path.chars()), text + "\\");
    } else {
      EXPECT_STREQ(path.chars(), "");
    }
  }
  Guarded unresolved("unresolved", kPathFullDirRoom);
  std::memset(unresolved.chars(), 'x', kPathFullDirRoom - 1);
  unresolved.chars()[kPathFullDirRoom - 1] = '\0';
  PathFullDir(unresolved.chars());
  EXPECT_TRUE(unresolved.check());
  EXPECT_STREQ(unresolved.chars(), "");
}

TEST(TempDir, EndsInBackslashOrIsEmptyWhenItDoesNotFit) {
  const std::string expected = kx::platform::tempPath();
  Guarded fits("fits", expected.size() + 1);
  EXPECT_EQ(std::string(TempDir(fits.chars(), fits.size())), expected);
  EXPECT_EQ(expected.back(), '\\');
  Guarded tight("tight", expected.size());
  EXPECT_STREQ(TempDir(tight.chars(), tight.size()), "");
  EXPECT_TRUE(tight.check());
}

TEST(TempFileName, FreshNameInTheTemporaryFolder) {
  char name[260];
  ASSERT_EQ(TempFileName("kxw", name, sizeof name), name);
  const std::string text(name);
  const std::string folder = kx::platform::tempPath();
  ASSERT_EQ(text.compare(0, folder.size(), folder), 0) << text;
  EXPECT_EQ(text.size(), folder.size() + 11);
  EXPECT_EQ(text.substr(text.size() - 4), ".tmp");
  EXPECT_EQ(FileExists(name), 0);  // the platform's empty file is gone again
  char second[260];
  TempFileName("kxw", second, sizeof second);
  EXPECT_STRNE(name, second);
}

TEST(TempFileName, NameThatDoesNotFitGivesEmptyTextNotACutName) {
  const std::size_t full = kx::platform::tempPath().size() + 11;
  for (std::size_t size : {full, full - 1, std::size_t{5}, std::size_t{1}}) {
    Guarded out("out", size);
    TempFileName("kxw", out.chars(), out.size());
    EXPECT_STREQ(out.chars(), "") << size;
    EXPECT_TRUE(out.check()) << size;
  }
}

// A temporary folder longer than 247 characters is refused, not cut (which
// would name another folder).
TEST(TempFileName, OverlongTemporaryFolderGivesEmptyText) {
  kx::testing::ScopedEnv tmp("TMP", "/tmp/" + std::string(245, 'l'));
  char name[300];
  std::memset(name, 'x', sizeof name);
  EXPECT_STREQ(TempFileName("kxw", name, sizeof name), "");
}

TEST(DirCreateRemove, OneLevelAndEmptyOnly) {
  ScratchFolder dir;
  EXPECT_NE(DirCreate(dir.path("a").c_str()), 0);
  EXPECT_EQ(DirCreate(dir.path("a").c_str()), 0);
  EXPECT_EQ(DirCreate(dir.path("x\\y").c_str()), 0);
  dir.write("a/f", "x");
  EXPECT_EQ(DirRemove(dir.path("a").c_str()), 0);
  EXPECT_NE(FileDelete(dir.path("a\\f").c_str()), 0);
  EXPECT_NE(DirRemove(dir.path("A").c_str()), 0);
  EXPECT_FALSE(dir.exists("a"));
}

}  // namespace
