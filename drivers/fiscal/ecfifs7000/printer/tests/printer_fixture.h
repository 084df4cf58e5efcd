// A Sweda simulator on fake COM1 and the "ESC ." protocol opened on it
// through kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecfifs7000/protocol.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace ifstest {

namespace sim = kx::testing::ifs;
using kx::ecfifs7000::Protocol;

inline constexpr const char* kPortSettings = "COM1:9600,N,8,1";

// Member order matters: com must exist before the simulator is built on it, and settings before
// the protocol. The hooks capture this and fill traces and errors, so the protocol must not
// outlive the fixture.
class PrinterTest : public ::testing::Test {
 protected:
  explicit PrinterTest(sim::Options options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    DCB dcb{};
    port = KXAUX_OpenComm(-1, kPortSettings, &dcb, 2048, 2048);
    ASSERT_GE(port, 0);
    protocol.attach(port);
  }
  void TearDown() override {
    // The protocol lets go of the port before it is closed, the reverse of SetUp.
    protocol.detach();
    KXAUX_CloseComm(&port);
  }

  kx::ecfifs7000::Hooks hooks() {
    kx::ecfifs7000::Hooks h;
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    h.error = [this](const char* line) { errors.emplace_back(line); };
    return h;
  }

  // Matches any part of a traced line, so a test need not know the port number or other text
  // around it.
  bool traced(const std::string& text) const {
    for (const auto& t : traces)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

  std::uint32_t now() const { return clock.now(); }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator;
  // The 30000 ms answer time-out gives a patient command six tries of five seconds. Tracing must
  // be on, or the protocol drops its lines before the hook and traced finds nothing.
  kx::ecfifs7000::Settings settings{30000, true};
  std::vector<std::string> traces, errors;
  std::int32_t port = -1;
  Protocol protocol{hooks(), settings};
};

}  // namespace ifstest
