// Selecting the current setup file, through the exports.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fresh_library.h"
#include "kx/kxaux.h"
#include "kx/platform/path.h"
#include "setup_folder.h"

namespace kx::kxaux::test {
namespace {

class SetupFile : public SetupFolder {};

TEST_F(SetupFile, SelectorsAndNamesPickTheirFolders) {
  const std::string setup = folder.windows();
  const std::string state = folder.windowsPath("state\\");
  struct Case {
    const char* selector;
    std::string selected;
  };
  const Case cases[] = {
      {SETUPFILE_DEFAULT, setup + "korvanix.ini"},
      {SETUPFILE_DEVSTAT, state + "devstat.ini"},
      {"ecf.ini", setup + "ecf.ini"},
      {"C:\\other\\Setup.INI", "C:\\other\\Setup.INI"},
      {"sub\\x.ini", "sub\\x.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KXAUX_SetSetupFileName(c.selector), static_cast<std::int32_t>(c.selected.size()));
    EXPECT_EQ(setupFileName(), c.selected);
  }
}

TEST_F(SetupFile, SystemFilesKeepThePreviousSelection) {
  KXAUX_SetSetupFileName("ecf.ini");
  const std::string before = setupFileName();
  for (const char* name : {"win.ini", "WIN.INI", "System.Ini", "SYSTEM.INI"}) {
    EXPECT_EQ(KXAUX_SetSetupFileName(name), static_cast<std::int32_t>(before.size())) << name;
    EXPECT_EQ(setupFileName(), before) << name;
  }
}

TEST_F(SetupFile, NameIsCutToTheBuffer) {
  KXAUX_SetSetupFileName("C:\\k.ini");
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(KXAUX_GetSetupFileName(buffer, 5), 4);
  EXPECT_STREQ(buffer, "C:\\k");
  EXPECT_EQ(buffer[5], '#');
  EXPECT_EQ(KXAUX_GetSetupFileName(buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(KXAUX_GetSetupFileName(nullptr, 16), 0);
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(KXAUX_GetSetupFileName(buffer, 0), 0);
  EXPECT_STREQ(buffer, "untouched");
}

// A name cut to 255 characters named a different file, and every profile
// call of the process went there. Such a name is refused instead.
TEST_F(SetupFile, TooLongANameIsRefusedAndTheSelectionStays) {
  KXAUX_SetSetupFileName("kept.ini");
  const std::string kept = setupFileName();

  const std::string longName = std::string(300 - 4, 'n') + ".ini";
  EXPECT_EQ(KXAUX_SetSetupFileName(longName.c_str()), 0);
  EXPECT_EQ(setupFileName(), kept);
  const std::string longPath = "C:\\" + std::string(260, 'p') + "\\x.ini";
  EXPECT_EQ(KXAUX_SetSetupFileName(longPath.c_str()), 0);
  EXPECT_EQ(setupFileName(), kept);

  ASSERT_NE(KXAUX_WriteProfileString("s", "k", "v"), 0);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"kept.ini", "state"}));
}

TEST_F(SetupFile, ANameOfExactly255CharactersIsTaken) {
  const std::string prefix = folder.windows();
  const std::string name = std::string(255 - prefix.size() - 4, 'x') + ".ini";
  EXPECT_EQ(KXAUX_SetSetupFileName(name.c_str()), 255);
  EXPECT_EQ(setupFileName(), prefix + name);
  EXPECT_EQ(KXAUX_SetSetupFileName(("y" + name).c_str()), 0);
  EXPECT_EQ(setupFileName(), prefix + name);
}

TEST_F(SetupFile, DefaultInTooLongAFolderIsRefused) {
  KXAUX_SetSetupFileName("kept.ini");
  const std::string kept = setupFileName();
  KXAUX_SetPath(PATH_SETUP, std::string(250, 'd').c_str());
  EXPECT_EQ(KXAUX_SetSetupFileName(SETUPFILE_DEFAULT), 0);
  EXPECT_EQ(setupFileName(), kept);
}

// An empty name selected the setup folder itself; it now selects no file:
// reads give the default, writes fail, and nothing falls back to korvanix.ini.
TEST_F(SetupFile, AnEmptyNameSelectsNoFile) {
  folder.write("korvanix.ini", "[s]\r\nk=from korvanix\r\n");
  EXPECT_EQ(KXAUX_SetSetupFileName(""), 0);
  EXPECT_EQ(setupFileName(), "");
  EXPECT_EQ(readString("s", "k"), "<default>");
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "k", 17), 17u);
  EXPECT_EQ(KXAUX_WriteProfileString("s", "k", "v"), 0);
  EXPECT_EQ(KXAUX_WriteProfileNumber("s", "n", 1), 0);
  EXPECT_EQ(KXAUX_EraseProfileSection("s"), 0);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"korvanix.ini", "state"}));
  EXPECT_EQ(folder.read("korvanix.ini"), "[s]\r\nk=from korvanix\r\n");
}

TEST(FreshSetupFile, NothingSelectedReadsDefaultsAndWritesNothing) {
  testing::TempFolder folder;
  const FreshLibrary library(folder);
  auto get = library.proc<decltype(&KXAUX_GetProfileString)>("KXAUX_GetProfileString");
  auto write = library.proc<decltype(&KXAUX_WriteProfileString)>("KXAUX_WriteProfileString");
  auto setPath = library.proc<decltype(&KXAUX_SetPath)>("KXAUX_SetPath");
  ASSERT_TRUE(get && write && setPath);
  folder.write("lib/korvanix.ini", "[s]\r\nk=v\r\n");

  char value[32];
  EXPECT_EQ(get("s", "k", "dflt", value, sizeof value), 4u);
  EXPECT_STREQ(value, "dflt");
  EXPECT_EQ(write("s", "k", "new"), 0);
  EXPECT_EQ(folder.read("lib/korvanix.ini"), "[s]\r\nk=v\r\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"lib"});
}

TEST(FreshSetupFile, AskingForTheNameSelectsTheDefault) {
  testing::TempFolder folder;
  const FreshLibrary library(folder);
  auto getName = library.proc<decltype(&KXAUX_GetSetupFileName)>("KXAUX_GetSetupFileName");
  auto get = library.proc<decltype(&KXAUX_GetProfileString)>("KXAUX_GetProfileString");
  ASSERT_TRUE(getName && get);
  folder.write("lib/korvanix.ini", "[s]\r\nk=v\r\n");

  char name[256];
  const std::int32_t length = getName(name, sizeof name);
  EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(name)));
  EXPECT_TRUE(std::string_view(name).ends_with("\\korvanix.ini")) << name;
  std::string native;
  ASSERT_TRUE(platform::nativePath(name, &native));
  EXPECT_TRUE(std::filesystem::equivalent(native, folder.nativePath("lib/korvanix.ini"))) << name;
  char value[32];
  get("s", "k", "dflt", value, sizeof value);
  EXPECT_STREQ(value, "v");
}

TEST(FreshPaths, AreTheFolderTheLibraryWasLoadedFrom) {
  testing::TempFolder folder;
  const FreshLibrary library(folder);
  auto getPath = library.proc<decltype(&KXAUX_GetPath)>("KXAUX_GetPath");
  ASSERT_NE(getPath, nullptr);
  for (int n = PATH_PROGRAM; n <= PATH_STATE; ++n) {
    char path[256];
    getPath(n, path);
    const std::string text = path;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\\');
    EXPECT_TRUE(sameFolder(text, folder.nativePath("lib"))) << text;
  }
}

}  // namespace
}  // namespace kx::kxaux::test
