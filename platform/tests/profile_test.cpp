// The POSIX backend of the private-profile calls: the table of cases against
// real files, then what only files can show (folders, read-only files, the
// temporary file, other writers, the cache).
#include "kx/platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/os.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/temp_folder.h"
#include "profile_cases.h"

namespace kx::platform::test {
void PrintTo(const ProfileCase& c, std::ostream* os);
}  // namespace kx::platform::test

namespace kx::platform {
namespace {

using test::kProfileCases;
using test::ProfileCall;
using test::ProfileCase;
using testing::TempFolder;

std::string caseName(const ::testing::TestParamInfo<ProfileCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    name += std::isalnum(c) != 0 ? static_cast<char>(c) : '_';
  }
  return name;
}

class ProfileFileTable : public ::testing::TestWithParam<ProfileCase> {
 protected:
  TempFolder folder;
};

TEST_P(ProfileFileTable, GivesTheWindowsResult) {
  const ProfileCase& c = GetParam();
  // The Windows build runs this against wine's functions.
  if (kIsWindows && c.wine != nullptr) GTEST_SKIP() << c.wine;
  if (!c.noFile) folder.write("case.ini", c.before);
  const std::string file = folder.windowsPath("case.ini");

  if (c.call == ProfileCall::kRead) {
    constexpr std::size_t kGuard = 8;
    std::vector<char> buffer(c.size + kGuard, '\xCC');
    const std::uint32_t result = getPrivateProfileString(
        c.section, c.key, c.text, c.nullBuffer ? nullptr : buffer.data(), c.size, file.c_str());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(buffer.data(), c.buffer.size()), std::string(c.buffer));
    for (std::size_t i = c.size; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], '\xCC') << "written past the buffer at " << i;
    }
  } else {
    const int result = writePrivateProfileString(c.section, c.key, c.text, file.c_str());
    EXPECT_EQ(result != 0, c.result != 0);
  }

  const bool changed = c.call == ProfileCall::kWrite && !c.unchanged;
  if (changed) {
    EXPECT_EQ(folder.read("case.ini"), std::string(c.after));
  } else if (c.noFile) {
    EXPECT_FALSE(folder.exists("case.ini"));
  } else {
    EXPECT_EQ(folder.read("case.ini"), std::string(c.before));
  }
  // Nothing but the file itself is left in the folder.
  const std::vector<std::string> expected =
      (c.noFile && !changed) ? std::vector<std::string>{} : std::vector<std::string>{"case.ini"};
  EXPECT_EQ(folder.names(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileTable, ::testing::ValuesIn(kProfileCases), caseName);

class ProfileFile : public ::testing::Test {
 protected:
  std::string read(const std::string& file, const char* section, const char* key) {
    char buffer[256];
    getPrivateProfileString(section, key, "<default>", buffer, sizeof buffer, file.c_str());
    return buffer;
  }

  TempFolder folder;
};

TEST_F(ProfileFile, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  const std::string file = folder.windowsPath("missing\\setup.ini");
  EXPECT_EQ(writePrivateProfileString("s", "k", "v", file.c_str()), 0);
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(ProfileFile, ReadOnlyFileIsNeitherWrittenNorReplaced) {
  folder.write("setup.ini", "[s]\nk=1\n");
  const std::string file = folder.windowsPath("setup.ini");
  ASSERT_TRUE(setFileAttributes(file.c_str(), kAttrReadOnly));
  setLastError(kErrSuccess);
  EXPECT_EQ(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
  EXPECT_EQ(lastError(), kErrAccessDenied);
  EXPECT_EQ(writePrivateProfileString("s", nullptr, nullptr, file.c_str()), 0);
  EXPECT_EQ(folder.read("setup.ini"), "[s]\nk=1\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"setup.ini"});
  EXPECT_EQ(read(file, "s", "k"), "1");
}

TEST_F(ProfileFile, AFolderIsNoProfile) {
  folder.makeFolder("setup.ini");
  const std::string file = folder.windowsPath("setup.ini");
  EXPECT_EQ(read(file, "s", "k"), "<default>");
  EXPECT_EQ(writePrivateProfileString("s", "k", "v", file.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder.nativePath("setup.ini")));
}

TEST_F(ProfileFile, AnEmptyOrNullNameNamesNoFile) {
  char buffer[16];
  EXPECT_EQ(getPrivateProfileString("s", "k", "dflt", buffer, sizeof buffer, ""), 4u);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(getPrivateProfileString("s", "k", "dflt", buffer, sizeof buffer, nullptr), 4u);
  EXPECT_EQ(writePrivateProfileString("s", "k", "v", ""), 0);
  EXPECT_EQ(lastError(), kErrAccessDenied);
  EXPECT_EQ(writePrivateProfileString("s", "k", "v", nullptr), 0);
}

TEST_F(ProfileFile, ReplacementKeepsThePermissions) {
  KX_SKIP_ON_WINDOWS("file modes; Windows rewrites the file in place");
  namespace fs = std::filesystem;
  folder.write("setup.ini", "[s]\r\nk=1\r\n");
  const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(folder.nativePath("setup.ini"), perms);
  const std::string file = folder.windowsPath("setup.ini");
  ASSERT_NE(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
  EXPECT_EQ(fs::status(folder.nativePath("setup.ini")).permissions(), perms);
}

TEST_F(ProfileFile, SeesAnotherWritersChanges) {
  const std::string file = folder.windowsPath("setup.ini");
  folder.write("setup.ini", "[s]\r\nk=1\r\n");
  EXPECT_EQ(read(file, "s", "k"), "1");
  // Rewritten in place, another size.
  folder.write("setup.ini", "[s]\r\nk=22\r\n");
  EXPECT_EQ(read(file, "s", "k"), "22");
  // Replaced by another file of the same size.
  folder.write("other.ini", "[s]\r\nk=33\r\n");
  std::filesystem::rename(folder.nativePath("other.ini"), folder.nativePath("setup.ini"));
  EXPECT_EQ(read(file, "s", "k"), "33");
  // Removed.
  std::filesystem::remove(folder.nativePath("setup.ini"));
  EXPECT_EQ(read(file, "s", "k"), "<default>");
  // Created again.
  folder.write("setup.ini", "[s]\r\nk=4\r\n");
  EXPECT_EQ(read(file, "s", "k"), "4");
}

TEST_F(ProfileFile, AWriteStartsFromTheFileAsItIsNow) {
  const std::string file = folder.windowsPath("setup.ini");
  folder.write("setup.ini", "[s]\r\na=1\r\n");
  EXPECT_EQ(read(file, "s", "a"), "1");
  folder.write("setup.ini", "[s]\r\na=1\r\nb=2\r\n");
  ASSERT_NE(writePrivateProfileString("s", "c", "3", file.c_str()), 0);
  EXPECT_EQ(folder.read("setup.ini"), "[s]\r\na=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(ProfileFile, ReadsBackItsOwnWrites) {
  const std::string file = folder.windowsPath("setup.ini");
  for (int i = 0; i < 50; ++i) {
    const std::string key = "k" + std::to_string(i);
    const std::string value = std::to_string(i * 7);
    ASSERT_NE(writePrivateProfileString("s", key.c_str(), value.c_str(), file.c_str()), 0);
    ASSERT_EQ(read(file, "s", key.c_str()), value);
  }
  for (int i = 0; i < 50; ++i) {
    const std::string key = "K" + std::to_string(i);
    EXPECT_EQ(read(file, "S", key.c_str()), std::to_string(i * 7));
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"setup.ini"});
}

TEST_F(ProfileFile, NamesResolveWithoutRegardToCase) {
  folder.write("Setup.INI", "[s]\r\nk=1\r\n");
  EXPECT_EQ(read(folder.windowsPath("setup.ini"), "s", "k"), "1");
  ASSERT_NE(writePrivateProfileString("s", "k", "2", folder.windowsPath("SETUP.ini").c_str()), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Setup.INI"});
  EXPECT_EQ(folder.read("Setup.INI"), "[s]\r\nk=2\r\n");
}

// Another handle's share mode decides, as on Windows: a file held without
// read sharing cannot be read (and so is not written over), one held without
// write sharing cannot be written.
class ProfileShare : public ProfileFile {
 protected:
  void SetUp() override {
    folder.write("setup.ini", "[s]\r\nk=1\r\n");
    file = folder.windowsPath("setup.ini");
  }
  FileHandle hold(std::uint32_t access, std::uint32_t share) {
    const FileHandle h = openFile(file.c_str(), access, share, Disposition::kOpenExisting);
    EXPECT_NE(h, kInvalidFile);
    return h;
  }
  std::string file;
};

TEST_F(ProfileShare, HeldWithoutReadSharing) {
  const FileHandle h = hold(kAccessRead, kShareWrite);
  EXPECT_EQ(read(file, "s", "k"), "<default>");
  EXPECT_EQ(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(h);
  EXPECT_EQ(folder.read("setup.ini"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(read(file, "s", "k"), "1");
}

TEST_F(ProfileShare, HeldWithoutWriteSharing) {
  const FileHandle h = hold(kAccessRead, kShareRead);
  EXPECT_EQ(read(file, "s", "k"), "1");
  EXPECT_EQ(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
  EXPECT_EQ(lastError(), kErrSharingViolation);
  closeFile(h);
  EXPECT_EQ(folder.read("setup.ini"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"setup.ini"});
  EXPECT_NE(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
}

TEST_F(ProfileShare, HeldWithFullSharing) {
  const FileHandle h = hold(kAccessRead | kAccessWrite, kShareRead | kShareWrite | kShareDelete);
  EXPECT_NE(writePrivateProfileString("s", "k", "2", file.c_str()), 0);
  EXPECT_EQ(read(file, "s", "k"), "2");
  closeFile(h);
}

}  // namespace
}  // namespace kx::platform
