#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "temp_folder.h"

namespace kx::platform {
namespace {

using testing::TempFolder;

TEST(WildcardMatch, WindowsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*", "abc", true},
      {"*", "..", true},
      {"*.*", "abc", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.", "abc", true},
      {"*.", "abc.txt", false},
      {"*.", "a.b.c", false},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.txtx", false},
      {"*.d3?", "ecf.d32", true},
      {"*.d3?", "ecf.d3", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"ab?", "ab", true},
      {"ab??", "ab", true},
      {"ab??.txt", "ab.txt", true},
      {"ab?.txt", "abcd.txt", false},
      {"???", "abcd", false},
      {"a.*", "a", true},
      {"a.*", "a.b", true},
      {"a.*", "ab", false},
      {"K*.INI", "korvanix.ini", true},
      {"*a*", "bcd", false},
      {"*a*", "bad", true},
      {"*a*b*c*d*e*f*", "aabbccddeeff", true},
      {"*a*b*c*d*e*g*", "aabbccddeeffaabbccddeeffaabbccddeeff", false},
      {"devstat.ini", "DEVSTAT.INI", true},
      {"devstat.ini", "devstat.ini2", false},
      {"ç*.txt", "ç1.txt", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

std::vector<std::string> listAll(const std::string& pattern) {
  std::vector<std::string> names;
  FindEntry entry;
  auto finder = findFirst(pattern.c_str(), &entry);
  if (!finder) return names;
  do {
    names.push_back(entry.name);
  } while (finder->next(&entry));
  EXPECT_EQ(lastError(), kErrNoMoreFiles);
  return names;
}

TEST(FindFirst, ListsMatchesCaseBlindWithDotEntries) {
  TempFolder dir;
  dir.write("b.TXT", "12345");
  dir.write("a.txt", "1");
  dir.write("noext", "");
  dir.write("c.ini", "");
  std::filesystem::create_directory(dir.nativePath("Sub"));
  EXPECT_EQ(listAll(dir.path("*.*")),
            (std::vector<std::string>{".", "..", "a.txt", "b.TXT", "c.ini", "noext", "Sub"}));
  EXPECT_EQ(listAll(dir.path("*.txt")), (std::vector<std::string>{"a.txt", "b.TXT"}));
  EXPECT_EQ(listAll(dir.path("*.")), (std::vector<std::string>{".", "..", "noext", "Sub"}));
  EXPECT_EQ(listAll(dir.windows() + "\\SUB\\*"), (std::vector<std::string>{".", ".."}));
}

TEST(FindFirst, EntryCarriesSizeAttributesAndTime) {
  TempFolder dir;
  dir.write("b.txt", "12345");
  std::filesystem::create_directory(dir.nativePath("sub"));
  FindEntry entry;
  auto finder = findFirst(dir.path("B.TXT").c_str(), &entry);
  ASSERT_TRUE(finder);
  EXPECT_EQ(entry.name, "b.txt");
  EXPECT_EQ(entry.size, 5u);
  EXPECT_EQ(entry.attributes, std::uint32_t{kAttrArchive});
  EXPECT_GE(entry.lastWrite.year, 2024);
  EXPECT_FALSE(finder->next(&entry));
  finder = findFirst(dir.path("sub").c_str(), &entry);
  ASSERT_TRUE(finder);
  EXPECT_EQ(entry.attributes, std::uint32_t{kAttrDirectory});
}

TEST(FindFirst, NothingFoundAndBadFolders) {
  TempFolder dir;
  dir.write("a.txt", "");
  FindEntry entry;
  EXPECT_FALSE(findFirst(dir.path("*.ini").c_str(), &entry));
  EXPECT_EQ(lastError(), kErrFileNotFound);
  EXPECT_FALSE(findFirst(dir.path("missing\\*.*").c_str(), &entry));
  EXPECT_EQ(lastError(), kErrPathNotFound);
  EXPECT_FALSE(findFirst(dir.path("a.txt\\*").c_str(), &entry));
  EXPECT_EQ(lastError(), kErrPathNotFound);
  EXPECT_FALSE(findFirst((dir.windows() + "\\").c_str(), &entry));
  EXPECT_EQ(lastError(), kErrFileNotFound);
  EXPECT_FALSE(findFirst(dir.path("a|*").c_str(), &entry));
  EXPECT_EQ(lastError(), kErrInvalidName);
}

}  // namespace
}  // namespace kx::platform
