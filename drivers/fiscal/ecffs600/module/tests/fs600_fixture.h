// ecffs600.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Daruma simulator (FS-600 protocol) on a fake COM1,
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
#include "kx/testing/daruma_fs600.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace fs600drv {

namespace sim = kx::testing::daruma;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class Fs600Test : public ::testing::Test {
 protected:
  explicit Fs600Test(sim::Options options = {}) : simulator(com1, std::move(options)) {}

  virtual std::string setupIni() const {
    return "[Daruma FS-600]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }
  virtual std::string devstatIni() const { return ""; }

  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni();
    if (!devstatIni().empty()) setup.devstatIni = devstatIni();
    setup.stagedFiles = {"ecffs600.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    load();
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  void load() {
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecffs600.d32"));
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
  std::int32_t openCoupon() { return send(DrvFISCAL_AbreCupom); }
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
  double readRegister(std::int32_t tipo, char* text = nullptr) {
    double value = -1;
    FISCAL_REGISTRADOR reg{tipo, &value, text};
    send(DrvFISCAL_LeRegistrador, param(&reg));
    return value;
  }
  std::size_t printedWith(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : simulator.printed()) n += line.find(text) != std::string::npos;
    return n;
  }
  // Data of the requests of `letter` `number` that reached the printer.
  std::vector<std::string> requestsOf(char letter, int number) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.requests()) {
      if (r.letter == letter && r.number == number) out.push_back(r.data);
    }
    return out;
  }
  std::string journal() const {
    std::string j;
    for (const auto& e : simulator.journal()) j += e + "|";
    return j;
  }
  std::int32_t namePayment(std::int32_t modality, const char* name) {
    FISCAL_NOMEPAGAMENTO n{};
    n.Modalidade = modality;
    std::strncpy(n.Nome, name, sizeof n.Nome - 1);
    return send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&n));
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  sim::Fs600Simulator simulator;
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

}  // namespace fs600drv
