// gertecusb.dll's echo worker with nothing to echo: the keyboard open over
// the simulated TEC-65 with the echo on, one key echoed to show the worker
// is there, then spans of real time with no key. The goal: the processor
// time of the whole process (the worker; everything else sleeps) at most
// 1 % of one core over those spans (counter core_percent). Each span is
// 200 ms of wall time, a few of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_clock.h"
#include "kx/platform/abi.h"
#include "kx/platform/clock.h"
#include "kx/platform/library.h"
#include "kx/testing/fake_desktop.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/fake_port_driver.h"
#include "kx/testing/fake_registry.h"
#include "kx/testing/input_system.h"
#include "kx/testing/keyboard_controller.h"
#include "kx/testing/virtual_clock.h"

namespace {

constexpr std::uint32_t kSpanMs = 200;

void IdleEchoWorker(benchmark::State& state) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeHidBus bus;
  kx::testing::FakeRegistry registry;
  kx::testing::FakeDesktop desktop;
  kx::testing::FakeKeyboardController controller;
  kx::testing::FakePortDriver portDriver;
  kx::testing::SimulatedInput input;
  bus.plug(0x1753, 0x0101);
  const std::string path = std::string(KX_BENCH_STAGE_DIR) + "/gertecusb.dll";
  kx::platform::LibraryHandle library = kx::platform::loadLibrary(path.c_str());
  using Plain = std::int32_t(KX_STDCALL*)();
  using Echo = std::int32_t(KX_STDCALL*)(std::int32_t, std::int32_t);
  auto open = reinterpret_cast<Plain>(kx::platform::libraryProc(library, "OpenTec65"));
  auto close = reinterpret_cast<Plain>(kx::platform::libraryProc(library, "CloseTec65"));
  auto setEcho = reinterpret_cast<Echo>(kx::platform::libraryProc(library, "SetEcho"));
  if (open == nullptr || close == nullptr || setEcho == nullptr) {
    state.SkipWithError("gertecusb.dll not loaded");
    return;
  }
  open();
  setEcho(1, 0);
  bus.clearReports();
  input.tap('7');
  if (!bus.waitForReports(1, std::chrono::seconds(5))) {
    state.SkipWithError("no echo worker");
  } else {
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
      const auto wallStart = std::chrono::steady_clock::now();
      const double cpuStart = processSeconds();
      kx::platform::realSleepMs(kSpanMs);
      cpu += processSeconds() - cpuStart;
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["core_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["echoes"] = static_cast<double>(bus.reports().size());
  }
  close();
  kx::platform::freeLibrary(library);
}
BENCHMARK(IdleEchoWorker)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
