// Windows NT refuses port I/O to a process without a port driver: the probe
// catches the fault, so the process lives and the ports stay untouched.
#include <gtest/gtest.h>

#include "kx/platform/errors.h"
#include "kx/platform/port_io.h"

namespace {

using namespace kx::platform;

TEST(Win32PortIo, AProcessWithoutAPortDriverIsRefusedAndLives) {
  EXPECT_EQ(portAccess(), static_cast<std::uint32_t>(kErrAccessDenied));
  EXPECT_EQ(portAccess(), static_cast<std::uint32_t>(kErrAccessDenied));  // probed once, kept
  EXPECT_EQ(readPort(0x64), 0xFF);
  writePort(0x60, 0xA0);  // refused: nothing is run
}

}  // namespace
