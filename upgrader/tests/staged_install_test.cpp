/*
 * Exercises an install in two phases: files are staged first, then commit swaps them in under a
 * journal. Leaving the scope without a commit discards what was staged, and a journal left by a
 * failed undo is carried out later by recover. The inner scopes matter, because the folder is
 * inspected after the StagedInstall is destroyed.
 */
#include "kx/upgrader/staged_install.h"

#include <gtest/gtest.h>

#include "kx/platform/fs.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/temp_folder.h"

namespace {

using kx::upgrader::StagedInstall;

class Staged : public ::testing::Test {
 protected:
  kx::testing::TempFolder folder;
  std::string journal() const { return folder.windowsPath("upgrader.jrn"); }
  static bool writeText(kx::platform::FileHandle h, const std::string& text) {
    std::uint32_t done = 0;
    return kx::platform::writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), &done);
  }
  // A failed ASSERT in here returns from this helper, not from the test that called it.
  void stageAll(StagedInstall& staged) {
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
      ASSERT_TRUE(staged.stage(name, {2026, 1, 2, 3, 4, 5, 0},
                               [&](kx::platform::FileHandle h) { return writeText(h, "new"); }));
    }
  }
};

TEST_F(Staged, CommitMovesEveryFileInAndLeavesNothingElse) {
  folder.write("a.dll", "old a");
  folder.write("b.dll", "old b");
  {
    StagedInstall staged(folder.windows(), journal());
    stageAll(staged);
    EXPECT_EQ(folder.read("a.dll"), "old a");  // nothing replaced before the commit
    ASSERT_TRUE(staged.commit());
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.dll", "b.dll", "c.dll"}));
  EXPECT_EQ(folder.read("b.dll"), "new");
}

TEST_F(Staged, StagedFilesGoWhenNotCommitted) {
  folder.write("a.dll", "old a");
  {
    StagedInstall staged(folder.windows(), journal());
    stageAll(staged);
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.dll"}));
}

TEST_F(Staged, AnUndoThatFailsLeavesAJournalTheNextStartCarriesOut) {
  folder.write("a.dll", "old a");
  folder.write("b.dll", "old b");
  {
    StagedInstall staged(folder.windows(), journal());
    stageAll(staged);
    // faults is destroyed before staged, so moves work again when staged's destructor runs. b.dll
    // is still expected to be missing after that, which leaves the repair to recover.
    kx::testing::FileFaults faults;
    // The journal's move in, a aside, a in, b aside pass; then every move fails.
    faults.failRenames(100, 4);
    EXPECT_FALSE(staged.commit());
  }
  EXPECT_TRUE(folder.exists("upgrader.jrn"));
  EXPECT_FALSE(folder.exists("b.dll"));  // aside, under its kept name
  // recover is given nothing but the journal's path. It puts back both old files and clears the
  // new ones, c.dll's included, as the exact list of names shows.
  ASSERT_TRUE(StagedInstall::recover(journal()));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.dll", "b.dll"}));
  EXPECT_EQ(folder.read("a.dll"), "old a");
  EXPECT_EQ(folder.read("b.dll"), "old b");
  EXPECT_TRUE(StagedInstall::recover(journal()));  // nothing left to do
}

}  // namespace
