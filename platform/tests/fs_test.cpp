#include "kx/platform/fs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/os.h"
#include "kx/testing/posix_only.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(Attributes, FilesFoldersReadOnlyAndMissing) {
  TempFolder dir;
  dir.write("f.txt", "x");
  std::filesystem::create_directory(dir.nativePath("sub"));
  EXPECT_EQ(fileAttributes(dir.path("F.TXT").c_str()), std::uint32_t{kAttrArchive});
  EXPECT_EQ(fileAttributes(dir.path("sub").c_str()), std::uint32_t{kAttrDirectory});
  ASSERT_TRUE(setFileAttributes(dir.path("f.txt").c_str(), kAttrReadOnly));
  EXPECT_EQ(fileAttributes(dir.path("f.txt").c_str()), std::uint32_t{kAttrArchive | kAttrReadOnly});
  ASSERT_TRUE(setFileAttributes(dir.path("f.txt").c_str(), kAttrNormal));
  EXPECT_EQ(fileAttributes(dir.path("f.txt").c_str()), std::uint32_t{kAttrArchive});
  EXPECT_EQ(fileAttributes(dir.path("none.txt").c_str()), kInvalidAttributes);
  EXPECT_EQ(lastError(), kErrFileNotFound);
  EXPECT_EQ(fileAttributes(dir.path("none\\x.txt").c_str()), kInvalidAttributes);
  EXPECT_EQ(lastError(), kErrPathNotFound);
}

TEST(DeleteFile, Failures) {
  TempFolder dir;
  std::filesystem::create_directory(dir.nativePath("sub"));
  dir.write("ro.txt", "x");
  ASSERT_TRUE(setFileAttributes(dir.path("ro.txt").c_str(), kAttrReadOnly));
  struct Case {
    const char* name;
    std::uint32_t error;
  } const cases[] = {
      {"missing.txt", kErrFileNotFound}, {"nofolder\\x.txt", kErrPathNotFound},
      {"sub", kErrAccessDenied},         {"ro.txt", kErrAccessDenied},
      {"bad|name", kErrInvalidName},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(deleteFile(dir.path(c.name).c_str())) << c.name;
    EXPECT_EQ(lastError(), c.error) << c.name;
  }
  EXPECT_TRUE(dir.exists("ro.txt"));
}

TEST(MoveFile, NeverReplaces) {
  TempFolder dir;
  dir.write("a.txt", "a");
  dir.write("B.txt", "b");
  EXPECT_FALSE(moveFile(dir.path("a.txt").c_str(), dir.path("B.txt").c_str()));
  EXPECT_EQ(lastError(), kErrAlreadyExists);
  // Another case of an existing name is the same name.
  EXPECT_FALSE(moveFile(dir.path("a.txt").c_str(), dir.path("b.TXT").c_str()));
  EXPECT_EQ(lastError(), kErrAlreadyExists);
  EXPECT_EQ(dir.read("B.txt"), "b");
  EXPECT_TRUE(moveFile(dir.path("A.TXT").c_str(), dir.path("c.txt").c_str()));
  EXPECT_EQ(dir.read("c.txt"), "a");
  EXPECT_FALSE(dir.exists("a.txt"));
}

TEST(MoveFile, CaseOnlyRename) {
  // Windows renames; wine (where the Windows tests run) answers success and
  // keeps the old spelling on a case-sensitive disk.
  if (kIsWindows) GTEST_SKIP() << "wine keeps the old spelling of a case-only rename";
  TempFolder dir;
  dir.write("name.txt", "x");
  EXPECT_TRUE(moveFile(dir.path("name.txt").c_str(), dir.path("NAME.TXT").c_str()));
  EXPECT_TRUE(dir.listsExactly("NAME.TXT"));
  EXPECT_FALSE(dir.listsExactly("name.txt"));
}

TEST(MoveFile, FoldersAndFailures) {
  TempFolder dir;
  dir.write("NAME.TXT", "x");
  std::filesystem::create_directory(dir.nativePath("old"));
  EXPECT_TRUE(moveFile(dir.path("old").c_str(), dir.path("new").c_str()));
  EXPECT_TRUE(dir.exists("new"));
  EXPECT_FALSE(moveFile(dir.path("missing").c_str(), dir.path("x").c_str()));
  EXPECT_EQ(lastError(), kErrFileNotFound);
  EXPECT_FALSE(moveFile(dir.path("NAME.TXT").c_str(), dir.path("none\\x").c_str()));
  EXPECT_EQ(lastError(), kErrPathNotFound);
}

TEST(ReplaceFile, ReplacesOrCreatesTheTarget) {
  TempFolder dir;
  dir.write("new.tmp", "new");
  dir.write("target.txt", "old");
  ASSERT_TRUE(replaceFile(dir.path("new.tmp").c_str(), dir.path("TARGET.txt").c_str()));
  EXPECT_EQ(dir.read("target.txt"), "new");
  EXPECT_FALSE(dir.exists("new.tmp"));
  dir.write("second.tmp", "2");
  ASSERT_TRUE(replaceFile(dir.path("second.tmp").c_str(), dir.path("absent.txt").c_str()));
  EXPECT_EQ(dir.read("absent.txt"), "2");
  EXPECT_FALSE(replaceFile(dir.path("gone.tmp").c_str(), dir.path("absent.txt").c_str()));
  EXPECT_EQ(lastError(), kErrFileNotFound);
}

TEST(ReplaceFile, ReadOnlyOrFolderTargetIsRefused) {
  TempFolder dir;
  dir.write("src", "s");
  dir.write("ro", "r");
  std::filesystem::create_directory(dir.nativePath("sub"));
  ASSERT_TRUE(setFileAttributes(dir.path("ro").c_str(), kAttrReadOnly));
  EXPECT_FALSE(replaceFile(dir.path("src").c_str(), dir.path("ro").c_str()));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  EXPECT_FALSE(replaceFile(dir.path("src").c_str(), dir.path("sub").c_str()));
  EXPECT_EQ(lastError(), kErrAccessDenied);
  EXPECT_EQ(dir.read("ro"), "r");
}

TEST(Directories, CreateAndRemoveWithWindowsErrors) {
  TempFolder dir;
  const std::string sub = dir.path("sub");
  EXPECT_TRUE(createDirectory(sub.c_str()));
  EXPECT_FALSE(createDirectory(sub.c_str()));
  EXPECT_EQ(lastError(), kErrAlreadyExists);
  EXPECT_FALSE(createDirectory(dir.path("a\\b").c_str()));
  EXPECT_EQ(lastError(), kErrPathNotFound);
  dir.write("sub/f", "x");
  EXPECT_FALSE(removeDirectory(sub.c_str()));
  EXPECT_EQ(lastError(), kErrDirNotEmpty);
  EXPECT_FALSE(removeDirectory(dir.path("sub\\f").c_str()));
  EXPECT_EQ(lastError(), kErrDirectory);
  ASSERT_TRUE(deleteFile(dir.path("sub\\f").c_str()));
  EXPECT_TRUE(removeDirectory(dir.path("SUB").c_str()));
  EXPECT_FALSE(removeDirectory(sub.c_str()));
  EXPECT_EQ(lastError(), kErrFileNotFound);
}

TEST(TempPath, FromTmpThenTempThenSlashTmp) {
  KX_SKIP_ON_WINDOWS("the POSIX backend's own rule; GetTempPath has Windows' rules");
  {
    ScopedEnv tmp("TMP", "/var/kx tmp");
    EXPECT_EQ(tempPath(), "\\var\\kx tmp\\");
  }
  {
    ScopedEnv tmp("TMP", std::nullopt);
    ScopedEnv temp("TEMP", "C:\\Temp\\");
    EXPECT_EQ(tempPath(), "C:\\Temp\\");
  }
  ScopedEnv tmp("TMP", std::nullopt);
  ScopedEnv temp("TEMP", std::nullopt);
  EXPECT_EQ(tempPath(), "\\tmp\\");
}

TEST(TempFileName, UniqueExclusiveWindowsNames) {
  TempFolder dir;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string name;
    ASSERT_TRUE(tempFileName(dir.windows().c_str(), "kxabc", &name));
    ASSERT_TRUE(names.insert(name).second) << name;
    const std::string base = name.substr(dir.windows().size() + 1);
    ASSERT_EQ(base.size(), 3u + 4u + 4u) << base;
    EXPECT_EQ(base.substr(0, 3), "kxa");
    EXPECT_EQ(base.substr(7), ".tmp");
    EXPECT_EQ(base.find_first_not_of("0123456789ABCDEF", 3), 7u) << base;
    EXPECT_TRUE(dir.exists(base));
    EXPECT_EQ(std::filesystem::file_size(dir.nativePath(base)), 0u);
  }
}

TEST(TempFileName, MissingFolderFails) {
  TempFolder dir;
  std::string name = "untouched";
  EXPECT_FALSE(tempFileName(dir.path("missing").c_str(), "p", &name));
  EXPECT_EQ(lastError(), kErrDirectory);
  EXPECT_EQ(name, "untouched");
}

TEST(ModuleFileName, FolderOfTheProgramWithTrailingBackslash) {
  static int here = 0;
  const std::string folder = moduleFileName(&here);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_NE(
      fileAttributes((folder + (kIsWindows ? "platform_tests.exe" : "platform_tests")).c_str()),
      kInvalidAttributes);
  if (!kIsWindows) {
    const std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(folder, windowsForm(self) + "\\");
  }
}

}  // namespace
}  // namespace kx::platform
