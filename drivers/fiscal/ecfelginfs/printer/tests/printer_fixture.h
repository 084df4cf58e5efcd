// The Mecaf simulator on fake COM1 and the exchange opened on it through
// kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecfelginfs/commands.h"
#include "kx/ecfelginfs/link.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/mecaf_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace elgintest {

namespace sim = kx::testing::mecaf;

class PrinterTest : public ::testing::Test {
 protected:
  explicit PrinterTest(sim::Options options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    link.setTraces(true);
    link.attach(port);
  }
  void TearDown() override {
    link.detach();
    KXAUX_CloseComm(&port);
  }

  kx::ecfelginfs::LinkHooks hooks() {
    kx::ecfelginfs::LinkHooks h;
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    return h;
  }
  bool traced(const std::string& text) const {
    for (const auto& e : traces) {
      if (e.find(text) != std::string::npos) return true;
    }
    return false;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator;
  std::vector<std::string> traces;
  kx::ecfelginfs::Link link{hooks()};
  kx::ecfelginfs::Commands commands{link};
  std::int32_t port = -1;
};

}  // namespace elgintest
