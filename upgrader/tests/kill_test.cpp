// The updater killed at chosen points of its file work: at the next start,
// before the command runs, the installation is wholly the old version or
// wholly the new one, and the backup zip opens.
#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>
#include <random>

#include "kx/testing/child_process.h"
#include "kx/testing/file_faults.h"
#include "update_fixture.h"

namespace kx::upgrader::test {
namespace {

class KillDuringUpdate : public UpdateFixture {
 protected:
  // Big enough to take several writes each.
  const std::string oldA = std::string(150000, 'a'), newA = std::string(170000, 'A');
  const std::string oldB = std::string(90000, 'b'), newB = std::string(80000, 'B');
  const std::string newC = std::string(70000, 'C');

  void putOldVersion() {
    install.write("a.dll", oldA);
    install.write("b.exe", oldB);
    if (install.exists("c.dll")) std::remove(install.nativePath("c.dll").c_str());
  }
  // An update that counts the file operations and, at the `killAt`th,
  // stops the process as a power cut would.
  int update(int killAt, int* operations) {
    kx::testing::FileFaults faults;
    int count = 0;
    faults.beforeEach([&](std::uint32_t) {
      if (++count == killAt) std::raise(SIGKILL);
    });
    const std::string result = runOnce();
    *operations = count;
    return result.empty() ? 0 : 1;
  }
};

TEST_F(KillDuringUpdate, EveryFileIsWhollyOldOrNewAtTheNextStart) {
  if (!kx::testing::ChildProcess::supported()) GTEST_SKIP() << "no child processes here";
  addPackage("kx2w-loja-07.kxp", "loja-07",
             {{"a.dll", newA}, {"sub/b.exe", newB}, {"c.dll", newC}});
  putOldVersion();
  int total = 0;
  ASSERT_EQ(update(0, &total), 0);
  ASSERT_GT(total, 20);

  std::mt19937 random(19);
  int killed = 0;
  for (int round = 0; round < 40; ++round) {
    putOldVersion();
    const int killAt = 1 + static_cast<int>(random() % static_cast<unsigned>(total));
    const int result = kx::testing::runInChildProcess([&] {
      int ignored = 0;
      return update(killAt, &ignored);
    });
    if (result == -1) ++killed;

    // The next start.
    auto updater = makeUpdater();
    ASSERT_TRUE(updater->recoverInterruptedUpdate()) << killAt;
    const std::string label = "killed at operation " + std::to_string(killAt);
    const bool isNew = install.read("a.dll") == newA;
    if (isNew) {
      EXPECT_EQ(install.read("b.exe"), newB) << label;
      EXPECT_EQ(install.read("c.dll"), newC) << label;
    } else {
      EXPECT_EQ(install.read("a.dll"), oldA) << label;
      EXPECT_EQ(install.read("b.exe"), oldB) << label;
      EXPECT_FALSE(install.exists("c.dll")) << label;
    }
    for (const std::string& name : install.names()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << label << ": " << name;
    }
    if (install.exists("atualiza/bkpw-2.0034.zip")) {
      int error = 0;
      zip_t* backup = zip_open(install.nativePath("atualiza/bkpw-2.0034.zip").c_str(),
                               ZIP_RDONLY | ZIP_CHECKCONS, &error);
      EXPECT_NE(backup, nullptr) << label;
      if (backup != nullptr) zip_discard(backup);
    }
  }
  EXPECT_GT(killed, 30);
}

}  // namespace
}  // namespace kx::upgrader::test
