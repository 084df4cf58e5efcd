// The B-tree engine on its own: shrinking and page reuse, cursor ends, deep
// trees, and damaged files that must give a result code and nothing worse.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "index_tree.h"
#include "kx/kxdb.h"
#include "kx/testing/index_checker.h"
#include "kx/testing/temp_folder.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::TempFolder;

constexpr std::uint32_t kWrite = 0x02;

std::array<std::uint8_t, kMaxKeyLength> intKey(std::int32_t value) {
  std::array<std::uint8_t, kMaxKeyLength> key{};
  putI32(key.data(), value);
  return key;
}

int compareInts(const std::string& a, const std::string& b) {
  std::int32_t x = getI32(reinterpret_cast<const std::uint8_t*>(a.data()));
  std::int32_t y = getI32(reinterpret_cast<const std::uint8_t*>(b.data()));
  return (x > y) - (x < y);
}

class IndexTreeTest : public ::testing::Test {
 protected:
  std::unique_ptr<IndexTree> create(KeyField field = {TC_INT32, 4}, bool equalKeys = false) {
    std::unique_ptr<IndexTree> tree;
    EXPECT_EQ(IndexTree::create(path(), kWrite, field, equalKeys, &tree), 0);
    return tree;
  }
  std::string path() const { return folder_.windowsPath("t.idx"); }
  kx::testing::IndexCheck check(std::size_t keyLength = 4) {
    return kx::testing::checkIndexFile(folder_.read("t.idx"), keyLength, compareInts, true);
  }
  TempFolder folder_;
};

TEST_F(IndexTreeTest, RemovingEverythingShrinksToAnEmptyRootAndReusesPages) {
  auto tree = create();
  for (int i = 1; i <= 600; ++i) ASSERT_EQ(tree->insert(i, intKey(i * 7 % 601).data()), 0);
  ASSERT_EQ(tree->flush(), 0);
  auto full = check();
  ASSERT_TRUE(full.ok) << full.problem;
  EXPECT_EQ(full.entries.size(), 600u);
  const std::size_t size = folder_.read("t.idx").size();
  for (int i = 1; i <= 600; ++i) ASSERT_EQ(tree->remove(i, intKey(i * 7 % 601).data()), 0) << i;
  EXPECT_EQ(tree->height(), 1);
  ASSERT_EQ(tree->flush(), 0);
  auto empty = check();
  ASSERT_TRUE(empty.ok) << empty.problem;
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_EQ(static_cast<std::size_t>(empty.freePages), (size - kNewIndexSize) / 1068);
  // Every page comes back from the free list before the file grows.
  for (int i = 1; i <= 600; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
  ASSERT_EQ(tree->flush(), 0);
  auto again = check();
  ASSERT_TRUE(again.ok) << again.problem;
  EXPECT_GT(folder_.read("t.idx").size(), size);
  EXPECT_EQ(again.freePages, 0);
  EXPECT_EQ(tree->remove(9999, intKey(9999).data()), -2);
}

TEST_F(IndexTreeTest, FreedPagesAreReusedLastFreedFirst) {
  auto tree = create();
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(tree->remove(i, intKey(i).data()), 0);
  ASSERT_EQ(tree->flush(), 0);
  const std::string file = folder_.read("t.idx");
  const std::int32_t head = getI32(reinterpret_cast<const std::uint8_t*>(file.data()) + 1068);
  ASSERT_NE(head, -1);
  // The first page the next split needs is the list's head.
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
  ASSERT_EQ(tree->flush(), 0);
  const std::string after = folder_.read("t.idx");
  EXPECT_EQ(getI32(reinterpret_cast<const std::uint8_t*>(after.data()) + head + 44), head);
}

TEST_F(IndexTreeTest, PreviousFromTheFirstEntryStaysBeforeIt) {
  auto tree = create();
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
  Entry entry;
  ASSERT_EQ(tree->first(), 0);
  ASSERT_EQ(tree->next(&entry), 0);
  EXPECT_EQ(entry.record, 1u);
  EXPECT_EQ(tree->previous(&entry), -2);
  ASSERT_EQ(tree->next(&entry), 0);
  EXPECT_EQ(entry.record, 1u);
  ASSERT_EQ(tree->last(), 0);
  EXPECT_EQ(tree->next(&entry), -2);
  ASSERT_EQ(tree->previous(&entry), 0);
  EXPECT_EQ(entry.record, 3u);
}

// Keys of 256 bytes put three entries in a page; ordered inserts build a tree
// far deeper than eight levels.
TEST_F(IndexTreeTest, OrderedLongKeysGrowPastEightLevels) {
  auto tree = create({TC_TEXTO, 256});
  std::array<std::uint8_t, kMaxKeyLength> key{};
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(reinterpret_cast<char*>(key.data()), 16, "K%06d", i);
    ASSERT_EQ(tree->insert(i, key.data()), 0) << i;
  }
  EXPECT_GT(tree->height(), 9);
  ASSERT_EQ(tree->flush(), 0);
  auto result = kx::testing::checkIndexFile(
      folder_.read("t.idx"), 256,
      [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()); },
      true);
  ASSERT_TRUE(result.ok) << result.problem;
  ASSERT_EQ(result.entries.size(), 3000u);
  Entry entry;
  int walked = 0;
  for (tree->first(); tree->next(&entry) == 0; ++walked) {
    ASSERT_EQ(entry.record, static_cast<std::uint32_t>(walked));
  }
  EXPECT_EQ(walked, 3000);
  std::snprintf(reinterpret_cast<char*>(key.data()), 16, "K%06d", 1234);
  ASSERT_EQ(tree->exactSearch(key.data(), &entry), 0);
  EXPECT_EQ(entry.record, 1234u);
}

// Runs of equal keys that cross page boundaries: both searches find the
// first entry of a run (a locate that met the run in an upper page once
// skipped the equal entries left of it), and the first greater key where
// none is equal.
TEST_F(IndexTreeTest, SearchesFindTheFirstOfARunOfEqualKeys) {
  auto tree = create({TC_INT32, 4}, true);
  // Keys 0, 10, 20, ..., 90, each 60 times (page after page), inserted
  // interleaved so the runs are split and merged by the tree's own moves.
  for (int copy = 0; copy < 60; ++copy) {
    for (int k = 0; k < 10; ++k) {
      ASSERT_EQ(tree->insert(static_cast<std::uint32_t>(copy * 10 + k), intKey(k * 10).data()), 0);
    }
  }
  ASSERT_GT(tree->height(), 1);
  struct Case {
    std::int32_t key;
    int exact;             // exactSearch's answer
    std::int32_t atLeast;  // key met by searchEqualOrGreater; -1 none
  } const cases[] = {
      {-5, -2, 0}, {0, 0, 0},    {5, -2, 10}, {10, 0, 10},  {45, -2, 50},
      {50, 0, 50}, {89, -2, 90}, {90, 0, 90}, {91, -2, -1},
  };
  for (const Case& c : cases) {
    Entry entry;
    EXPECT_EQ(tree->exactSearch(intKey(c.key).data(), &entry), c.exact) << c.key;
    if (c.exact == 0) {
      // The first of the run: the entry before it has a smaller key.
      EXPECT_EQ(getI32(entry.key.data()), c.key);
      Entry before;
      if (tree->previous(&before) == 0) {
        EXPECT_LT(getI32(before.key.data()), c.key) << c.key;
      }
    }
    const int found = tree->searchEqualOrGreater(intKey(c.key).data(), &entry);
    if (c.atLeast < 0) {
      EXPECT_NE(found, 0) << c.key;
      continue;
    }
    ASSERT_EQ(found, 0) << c.key;
    EXPECT_EQ(getI32(entry.key.data()), c.atLeast) << c.key;
    Entry before;
    if (tree->previous(&before) == 0) {
      EXPECT_LT(getI32(before.key.data()), c.atLeast) << c.key;
    }
  }
}

// The pages of a search stay cached: the same search again reads none.
TEST_F(IndexTreeTest, ARepeatedSearchReadsNoPage) {
  {
    auto tree = create();
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(tree->insert(i, intKey(i * 3).data()), 0);
    ASSERT_GE(tree->height(), 2);
    ASSERT_EQ(tree->close(), 0);
  }
  std::unique_ptr<IndexTree> tree;
  ASSERT_EQ(IndexTree::open(path(), kWrite, {TC_INT32, 4}, false, &tree), 0);
  Entry entry;
  for (std::int32_t key : {4500, 8997, 3}) {
    const std::uint64_t cold = tree->pageReads();
    ASSERT_EQ(tree->exactSearch(intKey(key).data(), &entry), 0);
    if (key == 4500) {
      EXPECT_GT(tree->pageReads(), cold);
    }
    const std::uint64_t warm = tree->pageReads();
    ASSERT_EQ(tree->exactSearch(intKey(key).data(), &entry), 0);
    EXPECT_EQ(tree->pageReads(), warm) << key;
    EXPECT_EQ(entry.record, static_cast<std::uint32_t>(key / 3));
  }
}

struct Damage {
  const char* what;
  std::size_t offset;  // in the file
  std::int32_t value;
  int width;  // 2 or 4
};

// A two-level tree (root at 44, pages at 1118 and 2186), damaged one field at
// a time: opening or searching it answers a code; nothing runs off a page.
TEST_F(IndexTreeTest, DamagedPagesGiveAReadError) {
  {
    auto tree = create();
    for (int i = 1; i <= 200; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
    ASSERT_EQ(tree->close(), 0);
  }
  const std::string good = folder_.read("t.idx");
  ASSERT_TRUE(check().ok);
  const Damage cases[] = {
      {"root used past the page", 44 + 4, 2000, 2},
      {"root used not whole entries", 44 + 4, 13, 2},
      {"root child out of the file", 44 + 6, 900000, 4},
      {"root child is the root", 44 + 6, 0, 4},
      {"root child marked free", 44 + 6, -2, 4},
      {"page used negative", 1118 + 4, -12, 2},
      {"page address wrong", 1118, 4242, 4},
      {"leaf link in an inner page", 44 + 10 + 4, -1, 4},
      {"height zero", 1072, 0, 2},
      {"height past the bound", 1072, 99, 2},
      {"free head inside the header", 1068, 12, 4},
      {"page links back to the root's child", 1118 + 6, 1074, 4},
  };
  for (const Damage& d : cases) {
    std::string bad = good;
    for (int i = 0; i < d.width; ++i) bad[d.offset + i] = static_cast<char>(d.value >> (8 * i));
    folder_.write("t.idx", bad);
    std::unique_ptr<IndexTree> tree;
    int opened = IndexTree::open(path(), kWrite, {TC_INT32, 4}, false, &tree);
    if (opened != 0) {
      EXPECT_EQ(opened, -8) << d.what;
      continue;
    }
    Entry entry;
    int result = 0;
    for (int i = 1; i <= 200 && result == 0; ++i)
      result = tree->exactSearch(intKey(i).data(), &entry);
    if (result == 0) {
      for (tree->first(); (result = tree->next(&entry)) == 0;) {
      }
      if (result == -2) result = tree->insert(500, intKey(500).data());
    }
    EXPECT_EQ(result, -8) << d.what;
  }
}

TEST_F(IndexTreeTest, ALoopingFreeListIsNotFollowedIntoTheTree) {
  {
    auto tree = create();
    for (int i = 1; i <= 200; ++i) ASSERT_EQ(tree->insert(i, intKey(i).data()), 0);
    ASSERT_EQ(tree->close(), 0);
  }
  std::string bad = folder_.read("t.idx");
  // The free list names a page of the tree.
  bad[1068] = static_cast<char>(1074 & 0xFF);
  bad[1069] = static_cast<char>(1074 >> 8);
  bad[1070] = bad[1071] = 0;
  folder_.write("t.idx", bad);
  std::unique_ptr<IndexTree> tree;
  ASSERT_EQ(IndexTree::open(path(), kWrite, {TC_INT32, 4}, false, &tree), 0);
  int result = 0;
  for (int i = 201; i <= 400 && result == 0; ++i) result = tree->insert(i, intKey(i).data());
  EXPECT_EQ(result, -8);
  EXPECT_TRUE(tree->damaged());
  // A damaged tree is not written over its file.
  EXPECT_EQ(tree->flush(), -7);
  EXPECT_EQ(folder_.read("t.idx"), bad);
}

TEST_F(IndexTreeTest, AWrongHeaderWordIsRefused) {
  create()->close();
  std::string bad = folder_.read("t.idx");
  bad[42] = 97;
  folder_.write("t.idx", bad);
  std::unique_ptr<IndexTree> tree;
  EXPECT_EQ(IndexTree::open(path(), kWrite, {TC_INT32, 4}, false, &tree), -1);
  bad[42] = 98;
  folder_.write("t.idx", bad.substr(0, 500));
  EXPECT_EQ(IndexTree::open(path(), kWrite, {TC_INT32, 4}, false, &tree), -8);
}

}  // namespace
}  // namespace kx::kxdb::test
