// A caller that unloads the library while its echo worker runs, without
// closing it first (as a display driver does at a second open): the
// library's code stays where the worker runs it. Its own program, so that
// no earlier test has loaded the library before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kx/gertecusb/api.h"
#include "kx/platform/library.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/input_system.h"
#include "kx/testing/virtual_clock.h"

namespace {

using namespace std::chrono_literals;

TEST(Unload, ALibraryFreedWhileItsWorkerRunsStaysLoaded) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeHidBus bus;
  kx::testing::SimulatedInput input;
  bus.plug(0x1753, 0x0101);
  const char* stage = std::getenv("KX_STAGE_DIR");
  ASSERT_NE(stage, nullptr);
  kx::platform::LibraryHandle library =
      kx::platform::loadLibrary((std::string(stage) + "/gertecusb.dll").c_str());
  ASSERT_NE(library, nullptr);
  auto open =
      reinterpret_cast<decltype(&OpenTec65)>(kx::platform::libraryProc(library, "OpenTec65"));
  auto close =
      reinterpret_cast<decltype(&CloseTec65)>(kx::platform::libraryProc(library, "CloseTec65"));
  auto echo = reinterpret_cast<decltype(&SetEcho)>(kx::platform::libraryProc(library, "SetEcho"));
  ASSERT_NE(open, nullptr);
  open();
  echo(1, 0);
  kx::platform::freeLibrary(library);
  // Typing now runs the library's hook and its worker.
  for (int i = 0; i < 20; ++i) input.tap('K');
  EXPECT_TRUE(bus.waitForReports(21, 5s));
  close();
  EXPECT_FALSE(input.lowLevelHooked());
}

}  // namespace
