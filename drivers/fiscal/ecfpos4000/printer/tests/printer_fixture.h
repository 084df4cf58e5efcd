// A POS-4000 simulator on fake COM1 and the exchange opened on it through
// kxaux32, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "kx/ecfpos4000/protocol.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace pos4000test {

namespace sim = kx::testing::pos4000;
using kx::ecfpos4000::ExecResult;
using kx::ecfpos4000::Protocol;

class PrinterTest : public ::testing::Test {
 protected:
  explicit PrinterTest(sim::Options options = {}, std::uint32_t startTick = 1000)
      : clock(startTick), simulator(com, std::move(options)) {}

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:9600,E,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    protocol.attach(port);
  }
  void TearDown() override {
    protocol.detach();
    KXAUX_CloseComm(&port);
  }

  kx::ecfpos4000::ProtocolHooks hooks() {
    kx::ecfpos4000::ProtocolHooks h;
    h.trace = [this](const char* line) { traces.emplace_back(line); };
    h.error = [this](const char* line) { errors.emplace_back(line); };
    h.dump = [this](const char* title, const std::uint8_t*, std::size_t n) {
      dumps.push_back(std::string(title) + ":" + std::to_string(n));
    };
    return h;
  }

  // Runs a command as the driver does, with the printer's usual wait.
  ExecResult exec(std::uint8_t command, std::vector<std::uint8_t> data = {}, bool counter = true,
                  std::uint32_t waitMs = 2000, bool waitFlag = true) {
    return protocol.execCommand(command, data, counter, waitMs, waitFlag);
  }

  std::uint32_t now() const { return clock.now(); }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{1};
  sim::Simulator simulator;
  kx::ecfpos4000::ProtocolOptions options;
  std::vector<std::string> traces, errors, dumps;
  Protocol protocol{hooks(), options};
  std::int32_t port = -1;
};

}  // namespace pos4000test
