// ecfelgin2.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Logger II simulator on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/damaging_link.h"
#include "kx/testing/elgin_simulator.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace elgindrv {

namespace sim = kx::testing::elgin;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

// Puts the driver module, its host and a simulated printer together for a test, and gives the
// tests short calls for the messages they send most. A message goes from send() through the host
// to the driver, whose serial traffic passes com1 and line to the simulator; what the printer did
// is then read from its journal and its list of commands. SetUp writes the settings before it
// loads and starts the driver, so a test changes them by overriding description() or
// moreSettings().
class ElginTest : public ::testing::Test {
 protected:
  // The printer hangs on COMn (COM1 unless a test moves it); the settings
  // name COM1.
  explicit ElginTest(sim::Options options = {}, unsigned printerCom = 1)
      : com1(printerCom), simulator(line, std::move(options)) {}

  // Called from SetUp, not from the constructor, so an override in a derived fixture takes effect.
  virtual std::string description() const { return "Impressora Fiscal Urano Logger II"; }
  virtual std::string moreSettings() const { return "Gaveta=1\r\n"; }

  void SetUp() override {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = "[Descricao]\r\nImpressoraDeCupom=" + description() +
                        "\r\n[ecfelgin2]\r\nPortaDeComunicacao=COM1:115200,E,8,1\r\n" +
                        moreSettings();
    setup.stagedFiles = {"ecfelgin2.d32"};
    checkout = std::make_shared<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("ecfelgin2.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  void TearDown() override {
    // The driver is finished and released while the clock, port and simulator it works with still
    // exist.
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
  // `size` leaves out the NUL, so it must stay below 256. The zeroed buffer reads as an empty text
  // if the driver writes nothing.
  std::string errorText(std::uint16_t size = 200) {
    char buffer[256] = {};
    send(DrvFISCAL_TextoErro, param(buffer), size);
    return buffer;
  }
  double readRegister(std::int32_t tipo, char* text = nullptr) {
    // The answer of the message is dropped, so -1 is what a register that was not filled in reads
    // as.
    double value = -1;
    FISCAL_REGISTRADOR reg{tipo, &value, text};
    send(DrvFISCAL_LeRegistrador, param(&reg));
    return value;
  }
  // Counts by prefix: "item " also matches "item cancelado", and "pagamento 0 10" would match a
  // payment of 100.
  std::size_t journalCount(const std::string& start) const {
    const auto& j = simulator.journal();
    return static_cast<std::size_t>(std::count_if(
        j.begin(), j.end(), [&](const std::string& e) { return e.rfind(start, 0) == 0; }));
  }
  std::size_t runCount(const std::string& command) const {
    const auto run = simulator.commandsRun();
    return static_cast<std::size_t>(std::count(run.begin(), run.end(), command));
  }
  // A failed ASSERT here ends only this helper, not the calling test. The day uses one opening of
  // the port, so one Fecha gives it back.
  void openDay() {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1;            // the printer's port
  kx::testing::DamagingLink line{com1, 0, 1};  // sound until a test sets a share
  // Built on `line`, which is built on `com1`: the three must stay declared in this order.
  sim::Simulator simulator;
  std::shared_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

}  // namespace elgindrv
