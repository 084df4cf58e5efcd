// A port opened through kxaux32 on a device end the test drives: an
// in-process fake port, or a pseudo-terminal through the termios backend.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kx/kxaux.h"
#include "kx/platform/clock.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/virtual_clock.h"

namespace kxtest {

enum class Carrier { kFake, kPty };

inline std::string carrierName(const ::testing::TestParamInfo<Carrier>& info) {
  return info.param == Carrier::kFake ? "FakePort" : "Pty";
}

class LinkTest : public ::testing::TestWithParam<Carrier> {
 protected:
  static constexpr unsigned kCom = 4;
  // Short, so the pty runs (which wait in real time when idle) stay quick.
  static constexpr std::uint32_t kTimeoutMs = 200;

  explicit LinkTest(std::uint32_t startTick = 1000) : clock(startTick) {}

  void SetUp() override {
    if (GetParam() == Carrier::kFake) {
      link = std::make_unique<kx::testing::FakeSerialPort>(kCom);
    } else {
      link = kx::testing::openPtyLink(kCom, clock);
      if (!link) GTEST_SKIP() << "no pseudo-terminals here";
    }
    port = KXAUX_OpenComm(-1, "COM4:9600,N,8,1", nullptr, 4096, 4096);
    ASSERT_GE(port, 0);
  }

  void TearDown() override {
    KXAUX_CloseComm(&port);
    link.reset();
  }

  // Lets what is still on its way reach the device.
  void settle() {
    for (int i = 0; i < 20; ++i) kx::platform::tickCount();
    if (auto* fake = dynamic_cast<kx::testing::FakeSerialPort*>(link.get())) fake->unreadInput();
  }

  kx::testing::VirtualClock clock;
  std::unique_ptr<kx::testing::SerialLink> link;
  std::int32_t port = -1;
};

}  // namespace kxtest
