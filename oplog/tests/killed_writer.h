// A writer killed at random points of a long run of records, again and
// again: after each kill the day files must hold whole lines but for part
// of the one being written, and after the next record only whole lines.
// Killing a process needs a child process of our own: where the platform
// gives none (Windows), the tests are skipped.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "kx/testing/child_process.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {

struct KillPlan {
  int kills = 40;
  std::uint32_t seed = 20261217;
  // How far past the day file's size, at most, the writer gets before it dies.
  std::uint32_t reach = 40000;
  // The settings of each run (korvanix.ini's lines).
  std::function<std::string(int kill)> settings;
  // The n-th record of a run.
  std::function<std::unique_ptr<REGLOG>(int n)> record;
  // The files a kill may leave torn (native paths); the first is the one
  // whose growth tells how far the writer got.
  std::vector<std::string> files;
  // The files that must hold only whole lines after the next record, and
  // what else their lines must show then (may be empty).
  std::vector<std::string> wholeAfterNext;
  std::function<void(const kx::testing::DayFileContents&)> check;
};

class KilledWriterTest : public LogModuleTest {
 protected:
  using LogModuleTest::LogModuleTest;

  static constexpr std::uintmax_t kOvershoot = 4096;

  static std::uintmax_t sizeOf(const std::string& path) {
    std::error_code e;
    const auto n = std::filesystem::file_size(path, e);
    return e ? 0 : n;
  }

  void killWritersAtRandom(const KillPlan& plan) {
    using kx::testing::ChildProcess;
    if (!ChildProcess::supported()) GTEST_SKIP() << "no child process to kill on this platform";
    std::mt19937 random(plan.seed);
    const std::string& day = plan.files.at(0);
    std::size_t lines = 0;
    int tornTails = 0;
    for (int kill = 0; kill < plan.kills; ++kill) {
      SCOPED_TRACE("kill " + std::to_string(kill));
      const std::string settings = plan.settings(kill);
      module_.reset();
      const std::uintmax_t stopAt = sizeOf(day) + 1 + random() % plan.reach;
      ChildProcess writer([&] {
        checkout_.writeFile("korvanix.ini", setupText(settings));
        ModuleHost module(checkout_.path(kind_.file));
        if (!module.start("Log")) return 2;
        const OpenArgs args = defaults();
        const ABRELOG block = openBlock(args);
        if (module.send(DrvLOG_Abre, param(&block)) != 0) return 3;
        for (int n = 1;; ++n) {
          // Far enough past where it should die: a writer the parent is slow
          // to kill (a loaded machine) writes no more, so the day's lines
          // stay within what the line counters hold.
          if (sizeOf(day) >= stopAt + kOvershoot) {
            for (;;) std::this_thread::yield();
          }
          auto record = plan.record(n);
          if (module.send(DrvLOG_Grava, param(record.get())) != 0) return 4;
          module.clearCalls();
        }
      });
      // Spins until the writer is well into its run; it has no other way to end.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (sizeOf(day) < stopAt && writer.running() &&
             std::chrono::steady_clock::now() < giveUp) {
      }
      ASSERT_TRUE(writer.running()) << "the writer stopped on its own: " << writer.wait();
      writer.kill();
      EXPECT_EQ(writer.wait(), -1);

      // What the killed writer left: whole lines, but for at most a part of
      // the one it was writing when it died.
      for (const std::string& file : plan.files) {
        const auto left = linesOf(file);
        EXPECT_TRUE(left.ok() || left.tornTail) << file << ": " << left.error;
        if (!left.ok()) ++tornTails;
      }

      // The next open takes the files as they are and goes on writing.
      start(settings);
      ASSERT_EQ(open(), 0);
      ASSERT_GE(send(1, DrvLOG_Valida), 0);
      ASSERT_EQ(writeSale(), 0);
      for (const std::string& file : plan.wholeAfterNext) {
        const auto after = linesOf(file);
        ASSERT_TRUE(after.ok()) << file << ": " << after.error;
        if (plan.check) plan.check(after);
      }
      const std::size_t now = linesOf(day).lines.size();
      EXPECT_GT(now, lines);
      lines = now;
      ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    }
    RecordProperty("lines", static_cast<int>(lines));
    RecordProperty("torn_tails", tornTails);
  }
};

}  // namespace kx::oplog::testing
