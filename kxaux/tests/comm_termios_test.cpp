// Opening through the termios backend on a pty: what a real device refuses.
#include <gtest/gtest.h>

#include <memory>

#include "kx/kxaux.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/virtual_clock.h"

namespace {

class TermiosCommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = kx::testing::openPtyLink(8, clock);
    if (!link) GTEST_SKIP() << "no pseudo-terminals here";
  }
  void TearDown() override { KXAUX_CloseComm(&port); }

  kx::testing::VirtualClock clock{1000};
  std::unique_ptr<kx::testing::SerialLink> link;
  std::int32_t port = -1;
};

TEST_F(TermiosCommTest, SettingsTheDeviceCannotTakeAreAFailure) {
  const char* texts[] = {"COM8:14400,N,8,1", "COM8:2700", "COM8:9600,E,7,1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KXAUX_OpenComm(-1, text, nullptr, 1024, 1024), KXAUX_COMM_BADSETTINGS);
  }
  // Each failed open closed the port again.
  port = KXAUX_OpenComm(-1, "COM8:115200,N,8,1", nullptr, 1024, 1024);
  EXPECT_GE(port, 0);
}

TEST_F(TermiosCommTest, ASecondOpenOfThePortFails) {
  port = KXAUX_OpenComm(-1, "COM8:9600,N,8,1", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_EQ(KXAUX_OpenComm(7, "COM1:9600,N,8,1", nullptr, 1024, 1024), KXAUX_COMM_NOPORT);
}

TEST_F(TermiosCommTest, ADeviceWithoutModemLinesShowsNoneAndRefusesToSetThem) {
  port = KXAUX_OpenComm(-1, "COM8:9600,N,8,1", nullptr, 1024, 1024);
  ASSERT_GE(port, 0);
  EXPECT_EQ(KXAUX_GetCommStatus(port), 0u);
  EXPECT_EQ(KXAUX_IsTerminalReady(port), 0);
  EXPECT_EQ(KXAUX_SetCommDtrRts(port, 1, 1), 0);
}

}  // namespace
