// The command layer on the simulated printer.
#pragma once
#include "kx/ecfpos4000/command_layer.h"
#include "printer_fixture.h"

namespace pos4000test {

using kx::ecfpos4000::CommandLayer;

class LayerTest : public PrinterTest {
 protected:
  explicit LayerTest(sim::Options options = {}) : PrinterTest(std::move(options)) {}

  // Opens the fiscal day on the printer and in the driver's day state.
  void openDay() {
    ASSERT_EQ(layer.run(kx::ecfpos4000::dotRequest(198)), ExecResult::kDone);
    ASSERT_EQ(layer.run(kx::ecfpos4000::endRequest(161, 2)), ExecResult::kDone);
    day.terminalOpen = true;
  }

  std::size_t countPrinted(const std::string& line) const {
    return static_cast<std::size_t>(
        std::count(simulator.printed().begin(), simulator.printed().end(), line));
  }
  bool wasPrinted(const std::string& line) const { return countPrinted(line) != 0; }

  kx::ecfpos4000::LayerSettings settings;
  kx::ecfpos4000::Identity identity;
  kx::ecfpos4000::DayState day;
  CommandLayer layer{protocol, settings, identity, day};
};

}  // namespace pos4000test
