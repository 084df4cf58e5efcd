// Case-blind name lookups are answered from a kept folder listing: these
// cases change the folder right after a lookup, inside the same clock tick,
// where a listing trusted on its times alone would answer the folder's old
// contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../tests/temp_folder.h"
#include "kx/platform/path.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string native(const std::string& windowsPath) {
  std::string out;
  EXPECT_TRUE(nativePath(windowsPath.c_str(), &out)) << windowsPath;
  return out;
}

void touch(const std::string& nativeName) { std::ofstream(nativeName) << "x"; }

TEST(CaseBlindNames, ANameMadeRightAfterALookupIsFound) {
  TempFolder dir;
  for (int i = 0; i < 100; ++i) {
    const std::string upper = "NOVO" + std::to_string(i) + ".TMP";
    const std::string lower = "novo" + std::to_string(i) + ".tmp";
    ASSERT_EQ(native(dir.path(upper)), dir.nativePath(upper)) << "missing keeps its spelling";
    touch(dir.nativePath(lower));
    ASSERT_EQ(native(dir.path(upper)), dir.nativePath(lower)) << i;
  }
}

TEST(CaseBlindNames, ANameRemovedRightAfterALookupIsGone) {
  TempFolder dir;
  for (int i = 0; i < 100; ++i) {
    const std::string lower = "velho" + std::to_string(i) + ".dat";
    const std::string upper = "VELHO" + std::to_string(i) + ".DAT";
    touch(dir.nativePath(lower));
    ASSERT_EQ(native(dir.path(upper)), dir.nativePath(lower));
    fs::remove(dir.nativePath(lower));
    ASSERT_EQ(native(dir.path(upper)), dir.nativePath(upper)) << i;
  }
}

TEST(CaseBlindNames, AFolderPutInThePlaceOfAnotherIsListedAnew) {
  TempFolder dir;
  fs::create_directory(dir.nativePath("dados"));
  touch(dir.nativePath("dados/a.dat"));
  EXPECT_EQ(native(dir.path("dados\\A.DAT")), dir.nativePath("dados/a.dat"));
  fs::rename(dir.nativePath("dados"), dir.nativePath("antigo"));
  fs::create_directory(dir.nativePath("dados"));
  touch(dir.nativePath("dados/b.dat"));
  EXPECT_EQ(native(dir.path("dados\\A.DAT")), dir.nativePath("dados/A.DAT"));
  EXPECT_EQ(native(dir.path("dados\\B.DAT")), dir.nativePath("dados/b.dat"));
}

TEST(CaseBlindNames, TheSmallestSpellingWinsWhicheverWasListedFirst) {
  TempFolder dir;
  for (const char* name : {"aB.txt", "Ab.txt", "ab.txt", "AB.txt"}) touch(dir.nativePath(name));
  EXPECT_EQ(native(dir.path("ab.TXT")), dir.nativePath("AB.txt"));
  fs::remove(dir.nativePath("AB.txt"));
  EXPECT_EQ(native(dir.path("ab.TXT")), dir.nativePath("Ab.txt"));
}

}  // namespace
}  // namespace kx::platform
