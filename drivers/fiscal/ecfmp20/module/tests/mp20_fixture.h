// ecfmp20.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the simulator's MP-20 dialect on a fake
// COM1, everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/bematech_simulator.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/damaging_link.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace mp20drv {

namespace sim = kx::testing::bematech;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

// Builds the simulator options and the base fixtures the driver's tests run on. Before a test,
// SetUp hands the setup and day state texts to a checkout folder, stages the module there, loads
// it and starts it; a derived fixture varies this through setupIni, devstatIni and the options it
// gives the constructor. The driver is not opened at that point, so a test or a derived SetUp
// calls abre() first. Messages go in through send and its wrappers, and what reached the printer
// is read back from the simulator's requests and journal.
inline sim::Options Mp20Printer(bool dayOpen = false) {
  sim::Options o;
  o.dialect = sim::Mp20();
  o.dayOpen = dayOpen;
  return o;
}

// A printer whose day was opened by the driver: forms 2 to 6 named.
inline sim::Options NamedFormsPrinter() {
  sim::Options o = Mp20Printer(true);
  o.payments = {"DINHEIRO", "CARTAO", "Mod 02", "Mod 03", "Mod 04", "COMPROVANTE"};
  return o;
}

// The day state of a day opened today.
inline std::string OpenDayState() {
  // The opening values lie below what the simulator's registers answer (counter 100, grand total
  // 10000.00), so the day already has movement. The date is literal, day first, and has to match
  // the simulated day, 17-12-2026.
  return "[BematechFiscal]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\nDataAbertura=17122026\r\n"
         "Aberto=1\r\n";
}

class Mp20Test : public ::testing::Test {
 protected:
  explicit Mp20Test(sim::Options options = Mp20Printer()) : simulator(line, std::move(options)) {}

  virtual std::string setupIni() const {
    return "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\nGaveta=1\r\n"
           "TipoVinculado=2\r\nTituloVinculado=3\r\nMod 00=CARTAO\r\n";
  }
  virtual std::string devstatIni() const { return ""; }

  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni();
    // An empty text leaves the setup's own default for devstat.ini in place.
    if (!devstatIni().empty()) setup.devstatIni = devstatIni();
    setup.stagedFiles = {"ecfmp20.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecfmp20.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  void TearDown() override {
    // A failed SetUp also comes through here, so the host may not exist yet.
    if (host) host->finish();
    host.reset();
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
    // Zeroed, so an error text that was never written reads as empty.
    char buffer[256] = {};
    send(DrvFISCAL_TextoErro, param(buffer), 200);
    return buffer;
  }
  std::string devstat() const { return checkout->readFile("devstat.ini"); }
  double readRegister(std::int32_t tipo, char* text = nullptr) {
    // The send result is dropped; -1 coming back means the driver left the value untouched.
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
  std::vector<std::string> requestsOf(unsigned command) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.requests()) {
      // Only commands the printer ran count here, while sent() also counts refused or unanswered
      // ones.
      if (r.command == command && r.ran) out.push_back(r.params);
    }
    return out;
  }
  std::size_t sent(unsigned command) const {
    std::size_t n = 0;
    for (const auto& r : simulator.requests()) n += r.command == command;
    return n;
  }

  // Declaration order matters: line refers to com1 and the simulator to line, so each must be
  // built before its user and outlive it. The host comes last and is destroyed first.
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  kx::testing::DamagingLink line{com1, 0, 1};  // sound until a test sets a share
  sim::Simulator simulator;
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

// The printer and the day state say the day is open.
class OpenDayTest : public Mp20Test {
 protected:
  OpenDayTest() : Mp20Test(Mp20Printer(true)) {}
  std::string devstatIni() const override { return OpenDayState(); }
};

}  // namespace mp20drv
