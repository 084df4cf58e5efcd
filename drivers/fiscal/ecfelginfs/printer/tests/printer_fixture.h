// The Mecaf simulator on fake COM1 and the exchange opened on it through
// kxaux32, on the virtual clock, its traces on.
#pragma once
#include "kx/ecfelginfs/commands.h"
#include "kx/ecfelginfs/link.h"
#include "kx/testing/mecaf_simulator.h"
#include "kx/testing/printer_link_test.h"

namespace elgintest {

namespace sim = kx::testing::mecaf;

class PrinterTest
    : public kx::testing::PrinterLinkTest<sim::Simulator, sim::Options, kx::ecfelginfs::Link,
                                          kx::ecfelginfs::LinkHooks, kx::ecfelginfs::Commands> {
 protected:
  using PrinterLinkTest::PrinterLinkTest;

  void SetUp() override {
    link.setTraces(true);
    PrinterLinkTest::SetUp();
  }
};

}  // namespace elgintest
