// A key stroke through gertecusb.dll's low-level keyboard hook, which
// decodes each stroke for card reads, operator keys and the echo, against a
// hook that only passes it on. The goal: the decoding hook at most twice the time of
// the pass-through one (compare the two benchmarks' times per stroke). Both
// include the simulated input system that delivers the stroke.
#include <benchmark/benchmark.h>

#include <string>

#include "kx/platform/keyboard.h"
#include "kx/platform/library.h"
#include "kx/platform/low_level_keyboard.h"
#include "kx/testing/fake_desktop.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/fake_port_driver.h"
#include "kx/testing/fake_registry.h"
#include "kx/testing/input_system.h"
#include "kx/testing/keyboard_controller.h"
#include "kx/testing/virtual_clock.h"

namespace {

constexpr std::uint8_t kKey = '7';

kx::platform::LowLevelKeyboardHook passThroughHook = nullptr;

std::intptr_t KX_STDCALL passOn(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  return kx::platform::callNextLowLevelKeyboardHook(passThroughHook, code, wParam, lParam);
}

void typeKeys(benchmark::State& state, kx::testing::SimulatedInput& input) {
  std::size_t typed = 0;
  for (auto _ : state) {
    input.tap(kKey);
    if (++typed % 4096 == 0) input.clearDelivered();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(typed));
}

void KeyThroughAPassThroughHook(benchmark::State& state) {
  kx::testing::VirtualClock clock;
  kx::testing::SimulatedInput input;
  passThroughHook = kx::platform::installLowLevelKeyboardHook(
      passOn, kx::platform::moduleOf(reinterpret_cast<const void*>(&passOn)));
  if (passThroughHook == nullptr) {
    state.SkipWithError("no hook");
    return;
  }
  typeKeys(state, input);
  kx::platform::removeLowLevelKeyboardHook(passThroughHook);
  passThroughHook = nullptr;
}
BENCHMARK(KeyThroughAPassThroughHook);

void KeyThroughTheTec65Hook(benchmark::State& state) {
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
  auto open = reinterpret_cast<Plain>(kx::platform::libraryProc(library, "OpenTec65"));
  auto close = reinterpret_cast<Plain>(kx::platform::libraryProc(library, "CloseTec65"));
  if (open == nullptr || close == nullptr) {
    state.SkipWithError("gertecusb.dll not loaded");
    return;
  }
  open();
  if (!input.lowLevelHooked()) {
    state.SkipWithError("no hook");
  } else {
    typeKeys(state, input);
  }
  close();
  kx::platform::freeLibrary(library);
}
BENCHMARK(KeyThroughTheTec65Hook);

}  // namespace

BENCHMARK_MAIN();
