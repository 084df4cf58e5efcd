// The profile rules on text alone: every case of the table, then what a table
// cannot hold (long lines, many keys, the case folding).
#include "ini_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile_cases.h"

namespace kx::platform::test {
// Failures name the case rather than dump its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }
}  // namespace kx::platform::test

namespace kx::platform::ini {
namespace {

using test::kProfileCases;
using test::ProfileCall;
using test::ProfileCase;

std::string caseName(const ::testing::TestParamInfo<ProfileCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    name += std::isalnum(c) != 0 ? static_cast<char>(c) : '_';
  }
  return name;
}

class IniTable : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(IniTable, GivesTheWindowsResult) {
  const ProfileCase& c = GetParam();
  const Document document = c.noFile ? Document() : Document(std::string(c.before));
  if (c.call == ProfileCall::kRead) {
    constexpr std::size_t kGuard = 8;
    std::vector<char> buffer(c.size + kGuard, '\xCC');
    const std::uint32_t result =
        document.read(c.section, c.key, c.text, c.nullBuffer ? nullptr : buffer.data(), c.size);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(buffer.data(), c.buffer.size()), std::string(c.buffer));
    for (std::size_t i = c.size; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], '\xCC') << "written past the buffer at " << i;
    }
    return;
  }
  std::string updated;
  const Document::Edit edit = document.write(c.section, c.key, c.text, &updated);
  EXPECT_EQ(edit != Document::Edit::kRefused, c.result != 0);
  if (c.unchanged) {
    EXPECT_NE(edit, Document::Edit::kChanged);
  } else {
    ASSERT_EQ(edit, Document::Edit::kChanged);
    EXPECT_EQ(updated, std::string(c.after));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniTable, ::testing::ValuesIn(kProfileCases), caseName);

TEST(IniDocument, ReadsAValueOnAVeryLongLine) {
  const std::string longValue(300000, 'x');
  const Document document("[s]\r\nlong=" + longValue + "\r\nafter=1\r\n");
  std::vector<char> buffer(longValue.size() + 1);
  EXPECT_EQ(
      document.read("s", "long", "", buffer.data(), static_cast<std::uint32_t>(buffer.size())),
      longValue.size());
  EXPECT_EQ(std::string(buffer.data()), longValue);
  char small[8];
  EXPECT_EQ(document.read("s", "long", "", small, sizeof small), 7u);
  EXPECT_EQ(std::string(small), "xxxxxxx");
  EXPECT_EQ(document.read("s", "after", "", small, sizeof small), 1u);
}

TEST(IniDocument, FindsEveryKeyOfALargeFile) {
  std::string text;
  for (int s = 0; s < 20; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 200; ++k) {
      text += "Key" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\r\n";
    }
  }
  const Document document(std::move(text));
  char buffer[32];
  for (int s = 0; s < 20; ++s) {
    const std::string section = "SECTION" + std::to_string(s);
    for (int k = 0; k < 200; ++k) {
      const std::string key = "key" + std::to_string(k);
      document.read(section.c_str(), key.c_str(), "missing", buffer, sizeof buffer);
      ASSERT_EQ(std::string(buffer), std::to_string(s * 1000 + k)) << section << "/" << key;
    }
  }
}

TEST(IniDocument, WritesTheKeyOfALaterSectionNotAnEarlierOne) {
  // The same key name in two sections: each write must land in its own section.
  const Document document("[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
  std::string updated;
  ASSERT_EQ(document.write("b", "k", "3", &updated), Document::Edit::kChanged);
  EXPECT_EQ(updated, "[a]\r\nk=1\r\n[b]\r\nk=3\r\n");
}

TEST(IniDocument, FoldsWindows1252LettersOnly) {
  EXPECT_EQ(foldCase('A'), 'a');
  EXPECT_EQ(foldCase('\xC7'), '\xE7');  // Ç ç
  EXPECT_EQ(foldCase('\x8A'), '\x9A');  // Š š
  EXPECT_EQ(foldCase('\x9F'), '\xFF');  // Ÿ ÿ
  EXPECT_EQ(foldCase('\xD7'), '\xD7');  // × has no small form
  EXPECT_EQ(foldCase('\xDF'), '\xDF');  // ß has no capital
  EXPECT_EQ(foldCase('['), '[');
  EXPECT_EQ(foldCase('@'), '@');
}

}  // namespace
}  // namespace kx::platform::ini
