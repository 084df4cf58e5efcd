// A printer library's link on fake COM1, opened through kxaux32, with its
// simulator on the other end and the virtual clock installed. The error and
// trace lines the link logs are kept, for the hooks its library has.
//
//   class PrinterTest : public kx::testing::PrinterLinkTest<
//       sim::Simulator, sim::Options, Link, LinkHooks, Commands> {
//    protected:
//     using PrinterLinkTest::PrinterLinkTest;
//   };
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

template <class Simulator, class SimulatorOptions, class Link, class Hooks, class Commands>
class PrinterLinkTest : public ::testing::Test {
 protected:
  explicit PrinterLinkTest(SimulatorOptions options = {}) : simulator(com, std::move(options)) {}

  void SetUp() override {
    port = KXAUX_OpenComm(-1, "COM1:9600,N,8,1", nullptr, 2048, 2048);
    ASSERT_GE(port, 0);
    link.attach(port);
  }
  void TearDown() override {
    link.detach();
    KXAUX_CloseComm(&port);
  }

  bool errorLogged(const std::string& text) const { return holds(errors, text); }
  bool traced(const std::string& text) const { return holds(traces, text); }

  VirtualClock clock;
  FakeSerialPort com{1};
  Simulator simulator;
  std::vector<std::string> errors;
  std::vector<std::string> traces;
  Link link{hooks()};
  Commands commands{link};
  std::int32_t port = -1;

 private:
  Hooks hooks() {
    Hooks h;
    if constexpr (requires { h.error; }) {
      h.error = [this](const char* line) { errors.emplace_back(line); };
    }
    if constexpr (requires { h.trace; }) {
      h.trace = [this](const char* line) { traces.emplace_back(line); };
    }
    return h;
  }
  static bool holds(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace kx::testing
