// The FS-600 simulator on fake COM1 and the FS-600 exchange opened on it
// through kxaux32, on the virtual clock.
#pragma once
#include "kx/ecffs600/commands.h"
#include "kx/ecffs600/link.h"
#include "kx/testing/daruma_fs600.h"
#include "kx/testing/printer_link_test.h"

namespace fs600test {

namespace sim = kx::testing::daruma;

class PrinterTest
    : public kx::testing::PrinterLinkTest<sim::Fs600Simulator, sim::Options, kx::ecffs600::Link,
                                          kx::ecffs600::LinkHooks, kx::ecffs600::Commands> {
 protected:
  using PrinterLinkTest::PrinterLinkTest;
};

}  // namespace fs600test
