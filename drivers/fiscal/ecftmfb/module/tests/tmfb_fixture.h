// ecftmfb.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Epson FB simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/epson_fb_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_driver_test.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace tmfbdrv {

namespace sim = kx::testing::epson;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

inline sim::Options openDay() {
  sim::Options o;
  o.dayOpen = true;
  return o;
}

class TmFbTest : public kx::testing::FiscalDriverTest<sim::Simulator, sim::Options> {
 protected:
  explicit TmFbTest(sim::Options options = {})
      : FiscalDriverTest("ecftmfb.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[ecftmfb]\r\nPortaDeComunicacao=COM1:38400,N,8,1\r\nGaveta=1\r\n";
  }

  std::int32_t printText(const std::string& text, std::uint32_t flags = IMP_FIMLINHA) {
    return send(DrvFISCAL_ImprimeTexto, param(text.c_str()), flags);
  }

  std::string setupFile() const { return checkout->readFile("korvanix.ini"); }

  // The fields of the requests of `command` the printer ran.
  std::vector<std::vector<std::string>> requestsOf(unsigned command,
                                                   unsigned extension = 0xFFFF) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : simulator.requests()) {
      if (r.command == command && r.ran && (extension == 0xFFFF || r.extension == extension)) {
        out.push_back(r.fields);
      }
    }
    return out;
  }
};

// The day already open at the printer.
class OpenDayTest : public TmFbTest {
 protected:
  OpenDayTest() : TmFbTest(openDay()) {}
};

}  // namespace tmfbdrv
