// DrvDISPLAY_Escreve of gertecpanel.d32 on model 1 (the stand-in Tec44Win.dll
// beside it), with and without the queue, as its caller waits for it: the
// real time of the call plus the pauses it makes on the virtual clock (the
// model's 50 ms before each display call). The goal: a queued write at most
// 1/50 of a direct one (counter queued_per_direct at most 0.02).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kx/peripherals/display.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/module_host.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/virtual_clock.h"

namespace {

constexpr int kWrites = 20;

// The caller's milliseconds per write, or a negative figure when the display
// did not open.
double callerMsPerWrite(bool queue) {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni =
      std::string("[DiplayGertec]\r\nModelo=1\r\nUsarFila=") + (queue ? "1" : "0") + "\r\n";
  setup.stagedFiles = {"gertecpanel.d32", "gertecusb.dll"};
  setup.testModules = {"tec44win/Tec44Win.dll"};
  kx::testing::CheckoutFixture checkout(setup);
  kx::testing::ModuleHost host(checkout.path("gertecpanel.d32"));
  if (!host.start("DisplayOperador") || host.send(DrvDISPLAY_Abre) != DISPLAY_OK) return -1;
  static const char kText[] = "TOTAL        R$ 12,34";
  double total = 0;
  for (int i = 0; i < kWrites; ++i) {
    const std::uint64_t pausedBefore = kx::testing::VirtualClock::pausedByThisThread();
    const auto start = std::chrono::steady_clock::now();
    host.send(DrvDISPLAY_Escreve, reinterpret_cast<DRVPARAM>(kText), (1 << 16) | 1);
    const std::chrono::duration<double, std::milli> real = std::chrono::steady_clock::now() - start;
    total += real.count() +
             static_cast<double>(kx::testing::VirtualClock::pausedByThisThread() - pausedBefore);
  }
  host.send(DrvDISPLAY_Fecha);
  host.finish();
  return total / kWrites;
}

void QueuedWriteAgainstDirectWrite(benchmark::State& state) {
  std::optional<kx::testing::ScopedEnv> stage;
  if (std::getenv("KX_STAGE_DIR") == nullptr) stage.emplace("KX_STAGE_DIR", KX_BENCH_STAGE_DIR);
  kx::testing::VirtualClock clock;
  double direct = 0;
  double queued = 0;
  for (auto _ : state) {
    try {
      direct += callerMsPerWrite(false);
      queued += callerMsPerWrite(true);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  if (direct <= 0 || queued < 0) {
    state.SkipWithError("gertecpanel.d32 did not open the display");
    return;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["direct_ms"] = direct / runs;
  state.counters["queued_ms"] = queued / runs;
  state.counters["queued_per_direct"] = queued / direct;
}
BENCHMARK(QueuedWriteAgainstDirectWrite)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
