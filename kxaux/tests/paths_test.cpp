// The working paths, through the exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fresh_library.h"
#include "kx/kxaux.h"
#include "kx/platform/path.h"
#include "setup_folder.h"

namespace kx::kxaux::test {
namespace {

std::string path(int number) {
  char buffer[256];
  KXAUX_GetPath(number, buffer);
  return buffer;
}

TEST(Paths, StartAsTheLibrarysOwnFolder) {
  const char* stage = std::getenv("KX_STAGE_DIR");
  ASSERT_NE(stage, nullptr) << "run through ctest, which names the stage folder";
  for (int n = PATH_PROGRAM; n <= PATH_STATE; ++n) {
    const std::string folder = path(n);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(sameFolder(folder, stage)) << folder;
  }
}

class SetPath : public SetupFolder {};

TEST_F(SetPath, StoresTheFolderWithOneBackslash) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {
      {"C:\\korvanix", "C:\\korvanix\\"},
      {"C:\\korvanix\\", "C:\\korvanix\\"},
      {"C:\\korvanix/", "C:\\korvanix/\\"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    const char* result = KXAUX_SetPath(PATH_PROGRAM, c.given);
    EXPECT_STREQ(result, c.stored) << (c.given ? c.given : "(null)");
    EXPECT_EQ(path(PATH_PROGRAM), c.stored);
  }
}

TEST_F(SetPath, KeepsTheFirst254Characters) {
  const std::string longFolder(300, 'a');
  KXAUX_SetPath(PATH_STATE, longFolder.c_str());
  EXPECT_EQ(path(PATH_STATE), std::string(254, 'a') + "\\");
  const std::string exact = std::string(253, 'b') + "\\";
  KXAUX_SetPath(PATH_STATE, exact.c_str());
  EXPECT_EQ(path(PATH_STATE), exact);
}

TEST_F(SetPath, IgnoresOtherNumbers) {
  const std::string before = path(PATH_SETUP);
  const char* text = "C:\\elsewhere";
  EXPECT_EQ(KXAUX_SetPath(0, text), text);
  EXPECT_EQ(KXAUX_SetPath(4, text), text);
  EXPECT_EQ(KXAUX_SetPath(-1, text), text);
  EXPECT_EQ(path(PATH_SETUP), before);

  char buffer[256];
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(KXAUX_GetPath(4, buffer), buffer);
  EXPECT_STREQ(buffer, "untouched");
}

}  // namespace
}  // namespace kx::kxaux::test
