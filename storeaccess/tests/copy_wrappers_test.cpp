#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kx/storeaccess/wrappers.h"
#include "kx/testing/file_faults.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

class FileCopyTest : public ::testing::Test {
 protected:
  int copy(const char* from, const char* to) {
    return FileCopy(dir.path(from).c_str(), dir.path(to).c_str());
  }
  ScratchFolder dir;
};

TEST_F(FileCopyTest, CopiesAndReplacesTheTarget) {
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  dir.write("src.bin", big);
  dir.write("dst.bin", "old");
  const std::int32_t blocks = MemBlocks();
  EXPECT_EQ(copy("src.bin", "dst.bin"), 1);
  EXPECT_EQ(MemBlocks(), blocks);
  EXPECT_EQ(dir.read("dst.bin"), big);
  EXPECT_EQ(dir.read("src.bin"), big);
  EXPECT_FALSE(dir.exists("dst.bin.$$$"));
  EXPECT_EQ(copy("src.bin", "new.bin"), 1);
  EXPECT_EQ(dir.read("new.bin"), big);
}

TEST_F(FileCopyTest, EmptySourceGivesEmptyTarget) {
  dir.write("empty", "");
  dir.write("dst", "old");
  EXPECT_EQ(copy("empty", "dst"), 1);
  EXPECT_EQ(dir.read("dst"), "");
}

TEST_F(FileCopyTest, MissingSourceLeavesTheTarget) {
  dir.write("dst", "old");
  EXPECT_EQ(copy("missing", "dst"), 0);
  EXPECT_EQ(dir.read("dst"), "old");
  EXPECT_FALSE(dir.exists("dst.$$$"));
}

// The source's size is taken before anything is created: a source that will
// not tell it leaves the temporary file (another copy's, maybe) alone.
TEST_F(FileCopyTest, SourceWithoutASizeLeavesTheTemporaryFileAlone) {
  dir.write("src", "new");
  dir.write("dst", "old");
  dir.write("dst.$$$", "another copy in progress");
  kx::testing::FileFaults faults;
  faults.failFileSizes(1);
  EXPECT_EQ(copy("src", "dst"), 0);
  EXPECT_EQ(dir.read("dst.$$$"), "another copy in progress");
  EXPECT_EQ(dir.read("dst"), "old");
}

TEST_F(FileCopyTest, StaleTemporaryCopyIsOverwritten) {
  dir.write("src", "new");
  dir.write("dst.$$$", "stale leftover that is longer");
  EXPECT_EQ(copy("src", "dst"), 1);
  EXPECT_EQ(dir.read("dst"), "new");
  EXPECT_FALSE(dir.exists("dst.$$$"));
}

// Once the copy is complete, the old target must survive until the new one
// takes its place. Here the final step cannot happen: another handle holds the
// temporary copy open, so it cannot be renamed. Deleting the target first
// would lose it; the copy must fail and leave the old target whole.
TEST_F(FileCopyTest, TargetSurvivesWhenTheCopyCannotTakeItsPlace) {
  dir.write("src", "new content");
  dir.write("dst", "old content");
  KXHANDLE holder = 0;
  ASSERT_EQ(FileCreate(dir.path("dst.$$$").c_str(), &holder), 0);
  EXPECT_EQ(copy("src", "dst"), 0);
  EXPECT_EQ(dir.read("dst"), "old content");
  FileClose(holder);
  EXPECT_EQ(copy("src", "dst"), 1);
  EXPECT_EQ(dir.read("dst"), "new content");
}

TEST_F(FileCopyTest, OpenTargetIsNotReplacedAndTheTemporaryIsRemoved) {
  dir.write("src", "new");
  dir.write("dst", "old");
  KXHANDLE reader = 0;
  ASSERT_EQ(FileOpen(dir.path("dst").c_str(), 2, &reader), 0);
  EXPECT_EQ(copy("src", "dst"), 0);
  FileClose(reader);
  EXPECT_EQ(dir.read("dst"), "old");
  EXPECT_FALSE(dir.exists("dst.$$$"));
}

TEST_F(FileCopyTest, ReadOnlyTargetIsNotReplaced) {
  dir.write("src", "new");
  dir.write("dst", "old");
  std::filesystem::permissions(dir.nativePath("dst"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read);
  EXPECT_EQ(copy("src", "dst"), 0);
  EXPECT_EQ(dir.read("dst"), "old");
  EXPECT_FALSE(dir.exists("dst.$$$"));
}

TEST_F(FileCopyTest, FileCopiedOntoItselfStaysWhole) {
  dir.write("same", "content");
  EXPECT_EQ(copy("same", "SAME"), 1);
  EXPECT_EQ(dir.read("same"), "content");
}

TEST_F(FileCopyTest, MissingTargetFolderFails) {
  dir.write("src", "x");
  EXPECT_EQ(copy("src", "nofolder\\dst"), 0);
}

}  // namespace
