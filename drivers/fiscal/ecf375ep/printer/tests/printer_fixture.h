// A Dataregis simulator on fake COM1 and the protocol opened on it through
// kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/ecf375ep/command_layer.h"
#include "kx/ecf375ep/protocol.h"
#include "kx/kxaux.h"
#include "kx/testing/dataregis_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace dataregistest {

namespace sim = kx::testing::dataregis;
using kx::ecf375ep::CommandLayer;
using kx::ecf375ep::Protocol;

inline constexpr const char* kPortSettings = "COM1:9600,N,8,1";

class PrinterTest : public ::testing::Test {
 protected:
  // A derived fixture can pass its own options to change the simulated printer.
  explicit PrinterTest(sim::Options options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    port = open();
    ASSERT_GE(port, 0);
    protocol.attach(port);
  }
  void TearDown() override {
    // The protocol lets go of the handle before it is closed.
    protocol.detach();
    KXAUX_CloseComm(&port);
  }

  static std::int32_t open() {
    DCB dcb{};
    return KXAUX_OpenComm(-1, kPortSettings, &dcb, 2048, 2048);
  }

  // The lambdas capture the fixture, so they act on its current members whenever the protocol
  // calls them.
  kx::ecf375ep::Hooks hooks() {
    kx::ecf375ep::Hooks h;
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    h.error = [this](const char* line) { errors.emplace_back(line); };
    // Updates the fixture's port too, so that TearDown closes the new handle and not the old one.
    // Tests read reopens to see how often the protocol started the port over.
    h.reopen = [this] {
      KXAUX_CloseComm(&port);
      port = open();
      ++reopens;
      return port;
    };
    return h;
  }

  std::uint32_t now() const { return clock.now(); }

  // Declaration order matters: the simulator is built on com, protocol on hooks() and settings,
  // and layer on protocol, so each must come after what it uses.
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator;
  kx::ecf375ep::Settings settings{150, false, true};
  std::vector<std::string> traces, errors;
  int reopens = 0;
  std::int32_t port = -1;
  Protocol protocol{hooks(), settings};
  CommandLayer layer{protocol};
};

}  // namespace dataregistest
