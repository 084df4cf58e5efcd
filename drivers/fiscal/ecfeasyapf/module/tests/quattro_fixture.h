// ecfeasyapf.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the simulator as a Quattro Easy APF on a fake COM1,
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
#include "kx/testing/damaging_link.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace quattrodrv {

namespace sim = kx::testing::ifs;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;
using Kind = sim::JournalEntry::Kind;

class QuattroTest : public ::testing::Test {
 protected:
  static sim::Options quattro(sim::Options options = {}) {
    options.personality = sim::Personality::kQuattro;
    options.serial = "QT0012345";
    return options;
  }
  explicit QuattroTest(sim::Options options = quattro())
      : simulator(line, quattro(std::move(options))) {}

  virtual std::string setupIni() const {
    return std::string("[Quattro V01.02]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n") +
           extraIni();
  }
  virtual std::string extraIni() const { return ""; }
  virtual std::string devstatIni() const { return ""; }

  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni();
    if (!devstatIni().empty()) setup.devstatIni = devstatIni();
    setup.stagedFiles = {"ecfeasyapf.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    load();
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  void load() {
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecfeasyapf.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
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
  // The data of every request of `command` ("01".."46") in order.
  std::vector<std::string> requestsOf(const std::string& command) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.received())
      if (r.compare(0, 2, command) == 0) out.push_back(r.substr(2));
    return out;
  }
  std::int32_t printText(const char* text, std::uint32_t flags = IMP_FIMLINHA) {
    return send(DrvFISCAL_ImprimeTexto, param(text), flags);
  }
  void openDay() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_TRUE(simulator.dayOpen());
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  kx::testing::DamagingLink line{com1, 0, 1};  // sound until a test sets a share
  sim::Simulator simulator;
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

}  // namespace quattrodrv
