// The FS-600 simulator on fake COM1 and the FS-600 exchange opened on it
// through kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecffs600/commands.h"
#include "kx/ecffs600/link.h"
#include "kx/kxaux.h"
#include "kx/testing/daruma_fs600.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace fs600test {

namespace sim = kx::testing::daruma;

class PrinterTest : public ::testing::Test {
 protected:
  explicit PrinterTest(sim::Options options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    link.attach(port);
  }
  void TearDown() override {
    link.detach();
    KXAUX_CloseComm(&port);
  }

  kx::ecffs600::LinkHooks hooks() {
    kx::ecffs600::LinkHooks h;
    h.error = [this](const char* line) { errors.emplace_back(line); };
    return h;
  }
  bool errorLogged(const std::string& text) const {
    for (const auto& e : errors) {
      if (e.find(text) != std::string::npos) return true;
    }
    return false;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Fs600Simulator simulator;
  std::vector<std::string> errors;
  kx::ecffs600::Link link{hooks()};
  kx::ecffs600::Commands commands{link};
  std::int32_t port = -1;
};

}  // namespace fs600test
