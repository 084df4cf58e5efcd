// ecfpos4000.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the POS-4000 simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/events.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace pos4000drv {

namespace sim = kx::testing::pos4000;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class Pos4000Test : public ::testing::Test {
 protected:
  explicit Pos4000Test(sim::Options options = {}) : simulator(com1, std::move(options)) {}

  virtual std::string setupIni() const {
    return "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n";
  }
  virtual std::string devstatIni() const { return ""; }

  // A checkout folder set before SetUp is used as it is.
  void SetUp() override {
    if (!checkout) {
      kx::testing::CheckoutSetup setup;
      setup.korvanixIni = setupIni();
      if (!devstatIni().empty()) setup.devstatIni = devstatIni();
      setup.stagedFiles = {"ecfpos4000.d32"};
      checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    }
    load();
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  void load() {
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecfpos4000.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  // The module is unloaded and loaded again: everything it kept in memory is gone.
  void reload() {
    host->finish();
    load();
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  std::int32_t abre() { return send(DrvFISCAL_Abre); }
  std::int32_t sell(const HostItem& item) { return send(DrvFISCAL_VendeItem, param(&item.record)); }
  std::int32_t close(const HostSale& sale) {
    return send(DrvFISCAL_FechaCupom, param(sale.record()));
  }
  std::string errorText() {
    char buffer[256] = {};
    send(DrvFISCAL_TextoErro, param(buffer), 200);
    return buffer;
  }
  std::string devstat() const { return checkout->readFile("devstat.ini"); }
  bool dayOpenInDevstat() const { return devstat().find("TerminalAberto=1") != std::string::npos; }
  double readRegister(std::int32_t tipo) {
    double value = -1;
    FISCAL_REGISTRADOR reg{tipo, &value, nullptr};
    send(DrvFISCAL_LeRegistrador, param(&reg));
    return value;
  }
  // Lines printed that contain `text`.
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

}  // namespace pos4000drv
