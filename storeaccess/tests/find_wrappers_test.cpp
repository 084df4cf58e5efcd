#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <set>
#include <string>

#include "kx/platform/file.h"
#include "kx/storeaccess/wrappers.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

// The record is packed: gtest must compare copies, not references to its fields.
std::uint32_t value(std::uint32_t field) { return field; }

std::set<std::string> findAll(const std::string& pattern, int flags) {
  std::set<std::string> names;
  RFFINDDATA data;
  if (!FileFindFirst(pattern.c_str(), flags, &data)) return names;
  do {
    names.insert(data.name);
  } while (FileFindNext(&data));
  EXPECT_EQ(value(data.search), 0u);
  return names;
}

TEST(FileFind, FlagsZeroSkipsReadOnlyAndSixtyThreeKeepsThem) {
  ScratchFolder dir;
  dir.write("a.txt", "");
  dir.write("ro.txt", "");
  std::filesystem::permissions(dir.nativePath("ro.txt"), std::filesystem::perms::owner_read);
  EXPECT_EQ(findAll(dir.path("*.txt"), 0), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(findAll(dir.path("*.txt"), 63), (std::set<std::string>{"a.txt", "ro.txt"}));
  EXPECT_EQ(findAll(dir.path("*.*"), 63), (std::set<std::string>{".", "..", "a.txt", "ro.txt"}));
  // Only read-only entries: the first one cannot be produced.
  RFFINDDATA data;
  EXPECT_EQ(FileFindFirst(dir.path("ro.*").c_str(), 0, &data), 0);
  EXPECT_EQ(value(data.search), 0u);
}

TEST(FileFind, RecordCarriesSizeAttributesAndTime) {
  ScratchFolder dir;
  // A sparse file past 4 GB shows the high half of the size. Made through
  // the platform layer: the 32-bit Windows runtime's resize_file stops at 2 GB.
  namespace platform = kx::platform;
  const platform::FileHandle big =
      platform::openFile(dir.path("big.dat").c_str(), platform::kAccessWrite, platform::kShareNone,
                         platform::Disposition::kCreateAlways);
  ASSERT_NE(big, platform::kInvalidFile);
  ASSERT_TRUE(platform::seekFile(big, (std::int64_t{5} << 30) + 7, 0, nullptr));
  ASSERT_TRUE(platform::setEndOfFile(big));
  platform::closeFile(big);
  KXHANDLE h = 0;
  ASSERT_EQ(FileOpen(dir.path("big.dat").c_str(), 3, &h), 0);
  const RFFILETIME when = {7, 9, 2022, 13, 5, 59, 250};
  ASSERT_EQ(FileSetTime(h, &when), 1);
  FileClose(h);
  RFFINDDATA data;
  ASSERT_EQ(FileFindFirst(dir.path("BIG.DAT").c_str(), 63, &data), 1);
  EXPECT_STREQ(data.name, "big.dat");
  EXPECT_EQ(value(data.sizeHigh), 1u);
  EXPECT_EQ(value(data.sizeLow), (1u << 30) + 7);
  EXPECT_EQ(value(data.attributes), 0x20u);
  EXPECT_EQ(std::memcmp(&data.lastWrite, &when, sizeof when), 0);
  EXPECT_NE(value(data.search), 0u);
  FileFindClose(&data);
  EXPECT_EQ(value(data.search), 0u);
}

TEST(FileFind, LongNamesAreCutTo127Characters) {
  ScratchFolder dir;
  const std::string name(200, 'n');
  dir.write(name, "");
  RFFINDDATA data;
  ASSERT_EQ(FileFindFirst(dir.path("n*").c_str(), 63, &data), 1);
  EXPECT_EQ(std::string(data.name), name.substr(0, 127));
  FileFindClose(&data);
}

TEST(FileFind, NextAfterTheEndAndCloseAfterwardsAreHarmless) {
  ScratchFolder dir;
  dir.write("only.txt", "");
  RFFINDDATA data;
  ASSERT_EQ(FileFindFirst(dir.path("*.txt").c_str(), 63, &data), 1);
  EXPECT_EQ(FileFindNext(&data), 0);
  EXPECT_EQ(value(data.search), 0u);
  EXPECT_EQ(FileFindNext(&data), 0);
  FileFindClose(&data);
  FileFindClose(&data);
  EXPECT_EQ(value(data.search), 0u);
}

TEST(FileFind, NoMatchOrMissingFolderFailsWithAClearedRecord) {
  ScratchFolder dir;
  RFFINDDATA data;
  std::memset(&data, 0x77, sizeof data);
  EXPECT_EQ(FileFindFirst(dir.path("*.none").c_str(), 63, &data), 0);
  EXPECT_EQ(value(data.search), 0u);
  EXPECT_STREQ(data.name, "");
  EXPECT_EQ(FileFindFirst(dir.path("missing\\*.*").c_str(), 63, &data), 0);
}

TEST(FileFind, TwoSearchesRunSideBySide) {
  ScratchFolder dir;
  dir.write("a1", "");
  dir.write("a2", "");
  dir.write("b1", "");
  RFFINDDATA a;
  RFFINDDATA b;
  ASSERT_EQ(FileFindFirst(dir.path("a*").c_str(), 63, &a), 1);
  ASSERT_EQ(FileFindFirst(dir.path("b*").c_str(), 63, &b), 1);
  EXPECT_NE(value(a.search), value(b.search));
  EXPECT_STREQ(a.name, "a1");
  EXPECT_STREQ(b.name, "b1");
  EXPECT_EQ(FileFindNext(&b), 0);
  ASSERT_EQ(FileFindNext(&a), 1);
  EXPECT_STREQ(a.name, "a2");
  FileFindClose(&a);
}

TEST(FileFind, ForgedRecordReachesNoSearch) {
  RFFINDDATA data = {};
  data.search = 0xDEADBEEF;
  EXPECT_EQ(FileFindNext(&data), 0);
  FileFindClose(&data);
  EXPECT_EQ(value(data.search), 0u);
}

}  // namespace
