#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "kx/storeaccess/wrappers.h"
#include "kx/testing/scoped_env.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

// A buffer with guard bytes after its `size` usable bytes.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size) : size_(size), bytes_(size + kGuard, '\x5A') {}
  char* data() { return bytes_.data(); }
  std::size_t size() const { return size_; }
  bool guardIntact() const {
    return bytes_.compare(size_, kGuard, std::string(kGuard, '\x5A')) == 0;
  }
  bool terminated() const { return std::memchr(bytes_.data(), '\0', size_) != nullptr; }

 private:
  static constexpr std::size_t kGuard = 16;
  std::size_t size_;
  std::string bytes_;
};

TEST(StrPrintfN, CutsTerminatesAndSaysSo) {
  struct Case {
    std::size_t size;
    const char* text;
    int result;
  } const cases[] = {
      {16, "abc 42", 6}, {7, "abc 42", 6}, {6, "abc 4", -1}, {1, "", -1}, {2, "a", -1},
  };
  for (const Case& c : cases) {
    GuardedBuffer out(c.size);
    EXPECT_EQ(StrPrintfN(out.data(), out.size(), "%s %d", "abc", 42), c.result) << c.size;
    EXPECT_STREQ(out.data(), c.text);
    EXPECT_TRUE(out.guardIntact());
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
    GuardedBuffer path(kPathFullDirRoom);
    std::strcpy(path.data(), c.in);
    EXPECT_EQ(PathFullDir(path.data()), path.data());
    EXPECT_STREQ(path.data(), c.out) << c.in;
  }
  GuardedBuffer relative(kPathFullDirRoom);
  std::strcpy(relative.data(), "sub");
  PathFullDir(relative.data());
  EXPECT_EQ(std::string(relative.data()),
            kx::platform::windowsForm(std::filesystem::current_path().string()) + "\\sub\\");
}

// A full path of 255 characters leaves no room for the backslash in 256
// bytes: the result is an empty text, never a byte past the buffer and never
// a cut path naming another folder.
TEST(PathFullDir, PathThatDoesNotFitGivesEmptyTextWithinTheBuffer) {
  for (std::size_t length : {254u, 255u}) {
    GuardedBuffer path(kPathFullDirRoom);
    const std::string text = "C:\\" + std::string(length - 3, 'd');
    std::strcpy(path.data(), text.c_str());
    PathFullDir(path.data());
    EXPECT_TRUE(path.guardIntact()) << length;
    EXPECT_TRUE(path.terminated()) << length;
    if (length == 254) {
      EXPECT_EQ(std::string(path.data()), text + "\\");
    } else {
      EXPECT_STREQ(path.data(), "");
    }
  }
  GuardedBuffer unresolved(kPathFullDirRoom);
  std::memset(unresolved.data(), 'x', kPathFullDirRoom - 1);
  unresolved.data()[kPathFullDirRoom - 1] = '\0';
  PathFullDir(unresolved.data());
  EXPECT_TRUE(unresolved.guardIntact());
  EXPECT_STREQ(unresolved.data(), "");
}

TEST(TempDir, EndsInBackslashOrIsEmptyWhenItDoesNotFit) {
  const std::string expected = kx::platform::tempPath();
  GuardedBuffer fits(expected.size() + 1);
  EXPECT_EQ(std::string(TempDir(fits.data(), fits.size())), expected);
  EXPECT_EQ(expected.back(), '\\');
  GuardedBuffer tight(expected.size());
  EXPECT_STREQ(TempDir(tight.data(), tight.size()), "");
  EXPECT_TRUE(tight.guardIntact());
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
    GuardedBuffer out(size);
    TempFileName("kxw", out.data(), out.size());
    EXPECT_STREQ(out.data(), "") << size;
    EXPECT_TRUE(out.guardIntact()) << size;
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
