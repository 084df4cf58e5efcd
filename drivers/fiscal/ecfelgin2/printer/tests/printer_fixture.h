// A printer of the Logger II family on fake COM1 and the exchange opened on
// it through kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecfelgin2/protocol.h"
#include "kx/kxaux.h"
#include "kx/testing/elgin_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace elgintest {

namespace sim = kx::testing::elgin;
using kx::ecfelgin2::Protocol;

// Members are built in declaration order and destroyed in reverse, so the simulator gets a com
// that already exists, and the trace and error vectors exist before the protocol whose hooks write
// to them and outlive it.
class PrinterTest : public ::testing::Test {
 protected:
  explicit PrinterTest(sim::Options options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:115200,E,8,1", nullptr, 4096, 4096);
    ASSERT_GE(port, 0);
    protocol.attach(port);
    protocol.setTraceOn(true);
  }
  void TearDown() override {
    // Detaching comes before closing, so the protocol does not keep a handle that has been closed.
    protocol.detach();
    KXAUX_CloseComm(&port);
  }

  kx::ecfelgin2::ProtocolHooks hooks() {
    kx::ecfelgin2::ProtocolHooks h;
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    h.error = [this](const char* line) { errors.emplace_back(line); };
    return h;
  }

  bool traced(const std::string& start) const {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    for (const std::string& t : traces)
      if (t.rfind(start, 0) == 0) return true;
    return false;
  }

  kx::testing::VirtualClock clock{1000};
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator;
  std::vector<std::string> traces, errors;
  Protocol protocol{hooks()};
  std::int32_t port = -1;
};

}  // namespace elgintest
