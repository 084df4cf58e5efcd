// A writer killed at random points of a long run of records: every kill
// leaves a day file of whole valid lines, which the next open accepts.
// Killing a process needs a child process of our own: where the platform
// gives none (Windows), the test is skipped.
#include <chrono>
#include <filesystem>
#include <random>

#include "kx/testing/child_process.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::ChildProcess;

constexpr int kKills = 40;
constexpr std::uint32_t kSeed = 20261217;

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code e;
  const auto n = std::filesystem::file_size(path, e);
  return e ? 0 : n;
}

TEST_F(OplogStdTest, AKilledWriterLeavesOnlyWholeLines) {
  if (!ChildProcess::supported()) GTEST_SKIP() << "no child process to kill on this platform";
  std::mt19937 random(kSeed);
  const std::string day = logFile("caixa001", "261217");
  const std::string mirror = logFile("$aixa001", "261217");
  std::size_t lines = 0;
  int tornTails = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const std::string settings =
        std::string(kill % 2 ? "Criptografar=1\r\n" : "") + (kill % 3 == 0 ? "Espelhar=1\r\n" : "");
    module_.reset();
    const std::uintmax_t stopAt = sizeOf(day) + 1 + random() % 40000;
    ChildProcess writer([&] {
      checkout_.writeFile("korvanix.ini", "[LogTerminal01]\r\n" + settings);
      ModuleHost module(checkout_.path("oplogstd.d32"));
      if (!module.start("Log")) return 2;
      const OpenArgs args = defaults();
      const ABRELOG block = openBlock(args);
      if (module.send(DrvLOG_Abre, param(&block)) != 0) return 3;
      for (int n = 1;; ++n) {
        auto record = saleRecord(n, n % 7 == 0 ? "0000000000000" : "789123");
        if (module.send(DrvLOG_Grava, param(record.get())) != 0) return 4;
        module.clearCalls();
      }
    });
    // Spins until the writer is well into its run; it has no other way to end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sizeOf(day) < stopAt && writer.running() && std::chrono::steady_clock::now() < giveUp) {
    }
    ASSERT_TRUE(writer.running()) << "the writer stopped on its own: " << writer.wait();
    writer.kill();
    EXPECT_EQ(writer.wait(), -1);

    // What the killed writer left: whole lines, but for at most a part of
    // the one it was writing when it died.
    for (const std::string& file : {day, mirror}) {
      const auto left = linesOf(file);
      EXPECT_TRUE(left.ok() || left.tornTail) << file << ": " << left.error;
      if (!left.ok()) ++tornTails;
    }

    // The next open takes the file as it is and goes on writing.
    start(settings);
    ASSERT_EQ(open(), 0);
    ASSERT_GE(send(1, DrvLOG_Valida), 0);
    ASSERT_EQ(writeSale(), 0);
    const auto after = linesOf(day);
    ASSERT_TRUE(after.ok()) << after.error;
    EXPECT_GT(after.lines.size(), lines);
    lines = after.lines.size();
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
  }
  RecordProperty("lines", static_cast<int>(lines));
  RecordProperty("torn_tails", tornTails);
}

}  // namespace
}  // namespace kx::oplog::testing
