#include "kx/platform/path.h"

#include <gtest/gtest.h>

#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/testing/posix_only.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

std::string native(const std::string& windowsPath) {
  std::string out;
  EXPECT_TRUE(nativePath(windowsPath.c_str(), &out)) << windowsPath << " error " << lastError();
  return out;
}

std::uint32_t nativeError(const std::string& windowsPath) {
  std::string out;
  setLastError(0);
  EXPECT_FALSE(nativePath(windowsPath.c_str(), &out)) << windowsPath << " gave " << out;
  return lastError();
}

TEST(NativePath, WrongCaseFindsTheExistingSpellingAndKeepsMissingTail) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  TempFolder dir;
  dir.write("Dados/Lojas.INI", "x");
  EXPECT_EQ(native(dir.path("DADOS\\lojas.ini")), dir.nativePath("Dados/Lojas.INI"));
  EXPECT_EQ(native(dir.path("dados\\Novo\\Arq.TXT")), dir.nativePath("Dados/Novo/Arq.TXT"));
  // The exact spelling wins over a case variant.
  dir.write("Dados/lojas.ini", "y");
  EXPECT_EQ(native(dir.path("Dados\\lojas.ini")), dir.nativePath("Dados/lojas.ini"));
}

TEST(NativePath, InALargeFolderTheSpellingFoundIsTheSameAsInASmallOne) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  // A large folder is searched by trying the name's case variants instead
  // of listing it: the answer must not change.
  TempFolder dir;
  for (int i = 0; i < 3000; ++i) dir.write("big/f" + std::to_string(10000 + i) + ".dat", "");
  for (const char* folder : {"small", "big"}) {
    const std::string at = std::string(folder) + "/";
    dir.write(at + "aBC.txt", "x");
    dir.write(at + "Abc.TXT", "y");
    dir.write(at + "x\xE9Y.dll", "z");  // a byte past ASCII keeps its value
    const std::string windows = dir.path(std::string(folder) + "\\");
    EXPECT_EQ(native(windows + "ABC.TXT"), dir.nativePath(at + "Abc.TXT")) << folder;
    EXPECT_EQ(native(windows + "abc.txt"), dir.nativePath(at + "Abc.TXT")) << folder;
    EXPECT_EQ(native(windows + "X\xE9y.DLL"), dir.nativePath(at + "x\xE9Y.dll")) << folder;
    EXPECT_EQ(native(windows + "X\xC9y.DLL"), dir.nativePath(at + "X\xC9y.DLL")) << folder;
    EXPECT_EQ(native(windows + "F10007.DAT"),
              dir.nativePath(at + (at == "big/" ? "f10007.dat" : "F10007.DAT")))
        << folder;
    EXPECT_EQ(native(windows + "Novo.txt"), dir.nativePath(at + "Novo.txt")) << folder;
  }
}

TEST(NativePath, SlashesAndBackslashesBothSeparate) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  TempFolder dir;
  dir.write("a/b.txt", "x");
  EXPECT_EQ(native(dir.native() + "/a\\b.txt"), dir.nativePath("a/b.txt"));
  EXPECT_EQ(native(dir.path("a\\\\b.txt")), dir.nativePath("a/b.txt"));
}

TEST(NativePath, DriveLettersMapToTheirFolderAndDotDotStaysInside) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  TempFolder dir;
  dir.write("Caixa/x.txt", "x");
  ScopedEnv d("KX_DRIVE_D", dir.native());
  ScopedEnv c("KX_DRIVE_C", std::nullopt);
  ScopedEnv e("KX_DRIVE_E", std::nullopt);
  EXPECT_EQ(native("D:\\caixa\\X.TXT"), dir.nativePath("Caixa/x.txt"));
  EXPECT_EQ(native("d:/caixa/x.txt"), dir.nativePath("Caixa/x.txt"));
  EXPECT_EQ(native("D:"), dir.native());
  EXPECT_EQ(native("D:\\..\\..\\etc\\passwd"), dir.nativePath("etc/passwd"));
  EXPECT_EQ(native("D:\\caixa\\..\\..\\..\\x.txt"), dir.nativePath("x.txt"));
  EXPECT_EQ(native("C:\\tmp"), "/tmp");
  EXPECT_EQ(nativeError("E:\\x.txt"), kErrPathNotFound);
}

TEST(NativePath, UncPathsLiveBelowTheShareRoot) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  TempFolder dir;
  dir.write("srv/Share/a.txt", "x");
  {
    ScopedEnv unc("KX_UNC_ROOT", std::nullopt);
    EXPECT_EQ(nativeError("\\\\srv\\share\\a.txt"), kErrBadNetPath);
  }
  ScopedEnv unc("KX_UNC_ROOT", dir.native());
  EXPECT_EQ(native("\\\\SRV\\share\\A.txt"), dir.nativePath("srv/Share/a.txt"));
  EXPECT_EQ(native("//srv/share/a.txt"), dir.nativePath("srv/Share/a.txt"));
  EXPECT_EQ(native("\\\\srv\\share\\..\\..\\a.txt"), dir.nativePath("srv/Share/a.txt"));
  EXPECT_EQ(nativeError("\\\\..\\share\\a.txt"), kErrBadNetPath);
  EXPECT_EQ(nativeError("\\\\srv\\..\\a.txt"), kErrBadNetPath);
  EXPECT_EQ(nativeError("\\\\srv"), kErrBadNetPath);
}

TEST(NativePath, RootedAndRelativePaths) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  TempFolder dir;
  dir.write("sub/f.txt", "x");
  EXPECT_EQ(native("\\tmp"), "/tmp");
  EXPECT_EQ(native("\\..\\..\\tmp"), "/tmp");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.nativePath("sub"));
  const std::string relative = native("..\\SUB\\f.txt");
  const std::string far = native("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\tmp");
  std::filesystem::current_path(saved);
  EXPECT_EQ(relative, dir.nativePath("sub/f.txt"));
  EXPECT_EQ(far, "/tmp");
}

TEST(NativePath, LengthLimit) {
  const std::string ok = "C:\\" + std::string(256, 'a');  // 259 characters
  std::string out;
  EXPECT_TRUE(nativePath(ok.c_str(), &out));
  EXPECT_EQ(nativeError(ok + "a"), kErrFilenameExcedRange);
}

TEST(NativePath, InvalidCharactersAndEmpty) {
  for (const char* bad : {"a<b", "a>b", "a|b", "a\"b", "a?b", "a*b",
                          "a\x01"
                          "b",
                          "dir\\x\ty"}) {
    EXPECT_EQ(nativeError(std::string("C:\\") + bad), kErrInvalidName) << bad;
  }
  EXPECT_EQ(nativeError(""), kErrPathNotFound);
  std::string out;
  EXPECT_FALSE(nativePath(nullptr, &out));
  EXPECT_EQ(lastError(), kErrInvalidParameter);
}

TEST(FullPathName, RemovesDotsAndKeepsTheWindowsForm) {
  struct Case {
    const char* path;
    const char* full;
  } const cases[] = {
      {"C:\\a\\b\\..\\c", "C:\\a\\c"},
      {"C:\\a\\.\\b\\", "C:\\a\\b\\"},
      {"C:\\..\\..", "C:\\"},
      {"c:/x//y", "c:\\x\\y"},
      {"D:rel\\f", "D:\\rel\\f"},
      {"\\\\srv\\sh\\a\\..\\..", "\\\\srv\\sh\\"},
      {"\\\\srv\\sh\\..", "\\\\srv\\sh\\"},
      {"\\\\srv\\sh\\", "\\\\srv\\sh\\"},
      {"\\\\srv\\sh", "\\\\srv\\sh"},
  };
  for (const Case& c : cases) {
    std::string full;
    ASSERT_TRUE(fullPathName(c.path, &full)) << c.path;
    EXPECT_EQ(full, c.full) << c.path;
  }
}

TEST(FullPathName, RootedPathsStayOnTheFileSystemRoot) {
  KX_SKIP_ON_WINDOWS("Windows puts the current drive before a rooted path");
  std::string full;
  ASSERT_TRUE(fullPathName("\\tmp\\..\\..\\etc", &full));
  EXPECT_EQ(full, "\\etc");
}

TEST(FullPathName, RelativePathsJoinTheCurrentFolder) {
  std::string full;
  ASSERT_TRUE(fullPathName("a\\..\\b\\c.txt", &full));
  EXPECT_EQ(full, windowsForm(std::filesystem::current_path().string()) + "\\b\\c.txt");
  ASSERT_TRUE(fullPathName(".", &full));
  EXPECT_EQ(full, windowsForm(std::filesystem::current_path().string()));
}

TEST(LibraryPath, Utf8OnWindowsTheNativePathElsewhere) {
  TempFolder dir;
  const std::string name = dir.path("relat\xF3rio \x80.txt");
  std::string out;
  ASSERT_TRUE(libraryPath(name.c_str(), &out));
#ifdef _WIN32
  EXPECT_EQ(out, dir.path("relat\xC3\xB3rio \xE2\x82\xAC.txt"));
#else
  EXPECT_EQ(out, native(name));
#endif
  EXPECT_FALSE(libraryPath("C:\\a|b", &out));
  EXPECT_EQ(lastError(), kErrInvalidName);
}

TEST(WindowsForm, TurnsSlashesIntoBackslashesAndResolvesBack) {
  KX_SKIP_ON_WINDOWS("how the POSIX backend maps Windows paths; Windows uses them as they are");
  EXPECT_EQ(windowsForm("/tmp/a b/c"), "\\tmp\\a b\\c");
  EXPECT_EQ(native(windowsForm("/tmp")), "/tmp");
}

}  // namespace
}  // namespace kx::platform
