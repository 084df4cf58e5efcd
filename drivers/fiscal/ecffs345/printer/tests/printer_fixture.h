// The Daruma simulator on fake COM1 and the FS-345 exchange opened on it
// through kxaux32, on the virtual clock.
#pragma once
#include "kx/ecffs345/commands.h"
#include "kx/ecffs345/link.h"
#include "kx/testing/daruma_simulator.h"
#include "kx/testing/printer_link_test.h"

namespace fs345test {

namespace sim = kx::testing::daruma;

class PrinterTest
    : public kx::testing::PrinterLinkTest<sim::Simulator, sim::Options, kx::ecffs345::Link,
                                          kx::ecffs345::LinkHooks, kx::ecffs345::Commands> {
 protected:
  using PrinterLinkTest::PrinterLinkTest;
};

}  // namespace fs345test
