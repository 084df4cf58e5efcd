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

class TmFbTest : public ::testing::Test {
 protected:
  explicit TmFbTest(sim::Options options = {}) : simulator(com1, std::move(options)) {}

  virtual std::string setupIni() const {
    return "[ecftmfb]\r\nPortaDeComunicacao=COM1:38400,N,8,1\r\nGaveta=1\r\n";
  }

  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni();
    setup.stagedFiles = {"ecftmfb.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    load();
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  void load() {
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecftmfb.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  std::int32_t abre() { return send(DrvFISCAL_Abre); }
  std::int32_t openCoupon() { return send(DrvFISCAL_AbreCupom); }
  std::int32_t sell(const HostItem& item) { return send(DrvFISCAL_VendeItem, param(&item.record)); }
  std::int32_t close(const HostSale& sale) {
    return send(DrvFISCAL_FechaCupom, param(sale.record()));
  }
  std::int32_t printText(const std::string& text, std::uint32_t flags = IMP_FIMLINHA) {
    return send(DrvFISCAL_ImprimeTexto, param(text.c_str()), flags);
  }
  std::string errorText() {
    char buffer[256] = {};
    send(DrvFISCAL_TextoErro, param(buffer), 200);
    return buffer;
  }
  std::string setupFile() const { return checkout->readFile("korvanix.ini"); }
  double readRegister(std::int32_t tipo, char* text = nullptr) {
    double value = -1;
    FISCAL_REGISTRADOR reg{tipo, &value, text};
    send(DrvFISCAL_LeRegistrador, param(&reg));
    return value;
  }
  std::string journal() const {
    std::string j;
    for (const auto& e : simulator.journal()) j += e + "|";
    return j;
  }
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
  std::size_t printedWith(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : simulator.printed()) n += line.find(text) != std::string::npos;
    return n;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  sim::Simulator simulator;
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

// The day already open at the printer.
class OpenDayTest : public TmFbTest {
 protected:
  OpenDayTest() : TmFbTest(openDay()) {}
};

}  // namespace tmfbdrv
