/*
 * Tests how names inside a package become names on disk. installedName drops folders and converts
 * UTF-8 to Windows-1252, or refuses the entry; the conversions and the name comparison are tested
 * as well.
 */
#include "kx/upgrader/entry_names.h"

#include <gtest/gtest.h>

namespace {

// Refused are parent folders even where flattening would remove them, colons, device names with or
// without an extension, trailing dots, control characters and empty names.
TEST(EntryNames, FlattenedOrRefused) {
  const struct {
    const char* entry;
    const char* installed;  // null: refused
  } cases[] = {
      {"caixa32.exe", "caixa32.exe"},
      {"sub/x.dll", "x.dll"},
      {"a\\b\\x.dll", "x.dll"},
      {"relat\xC3\xB3rio.txt", "relat\xF3rio.txt"},  // UTF-8 in, Windows-1252 out
      {"\xE2\x82\xAC.txt", "\x80.txt"},
      {"../x.dll", nullptr},
      {"a/../x.dll", nullptr},
      {"..", nullptr},
      {"c:x.dll", nullptr},
      {"x.dll:stream", nullptr},
      {"NUL", nullptr},
      {"sub/com1.txt", nullptr},
      {"Lpt9", nullptr},
      {"con .txt", nullptr},
      {"x.dll.", nullptr},
      {"a\x01", nullptr},
      {"\xE4\xB8\xAD.txt", nullptr},  // no such character in Windows-1252
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string name;
    const bool ok = kx::upgrader::installedName(c.entry, &name);
    EXPECT_EQ(ok, c.installed != nullptr) << c.entry;
    // After a refusal the contents of name are not checked, so callers must not rely on them.
    if (c.installed != nullptr) {
      EXPECT_EQ(name, c.installed) << c.entry;
    }
  }
  std::string name;
  // Device names end at 9, so com10 is an ordinary file name.
  EXPECT_TRUE(kx::upgrader::installedName("com10.txt", &name));
}

TEST(EntryNames, Cp1252RoundTrip) {
  std::string all;
  for (int c = 1; c < 256; ++c) {
    // These five byte values have no character in Windows-1252, so they cannot make the round
    // trip.
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
    all += static_cast<char>(c);
  }
  std::string back;
  ASSERT_TRUE(kx::upgrader::utf8ToCp1252(kx::upgrader::cp1252ToUtf8(all), &back));
  EXPECT_EQ(back, all);
  EXPECT_TRUE(kx::upgrader::sameFileName("KXAUX32.dll", "kxaux32.DLL"));
  // The two bytes are capital and small a with acute accent; case is ignored for ASCII letters but
  // not for these.
  EXPECT_FALSE(kx::upgrader::sameFileName("\xC1.dll", "\xE1.dll"));
}

}  // namespace
