#include "kx/platform/fs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "kx/platform/errors.h"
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

TEST(MoveFile, CaseOnlyRenameAndFolders) {
  TempFolder dir;
  dir.write("name.txt", "x");
  EXPECT_TRUE(moveFile(dir.path("name.txt").c_str(), dir.path("NAME.TXT").c_str()));
  EXPECT_TRUE(dir.exists("NAME.TXT"));
  EXPECT_FALSE(dir.exists("name.txt"));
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

TEST(TempFileName, ProcessesCreatingNamesAtOnceNeverShareOne) {
  TempFolder dir;
  constexpr int kChildren = 4;
  constexpr int kEach = 100;
  int names[2];
  ASSERT_EQ(pipe(names), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string name;
        if (!tempFileName(dir.windows().c_str(), "cc", &name)) name = "FAILED";
        name.push_back('\n');
        (void)!write(names[1], name.data(), name.size());
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(names[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(names[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
  close(names[0]);
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::set<std::string> unique;
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines) {
    unique.insert(all.substr(start, end - start));
  }
  EXPECT_EQ(lines, std::size_t{kChildren * kEach});
  EXPECT_EQ(unique.size(), lines);
  EXPECT_EQ(unique.count("FAILED"), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.native()), {}),
            kChildren * kEach);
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
  const std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(folder, windowsForm(self) + "\\");
}

}  // namespace
}  // namespace kx::platform
