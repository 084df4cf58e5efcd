// A fiscal driver in a checkout folder, loaded by the module host as the
// front-end loads it, its printer a simulator on a fake COM1, everything on
// the virtual clock. Each driver's fixture names its module and section and
// adds what only its printer has. The printer's sends pass a DamagingLink,
// sound until a test sets a share to damage.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing {

template <class Simulator, class Options>
class FiscalDriverTest : public ::testing::Test {
 protected:
  FiscalDriverTest(std::string module, Options options)
      : simulator(line, std::move(options)), module_(std::move(module)) {}

  // The driver's section in korvanix.ini, with its port on COM1.
  virtual std::string setupIni() const = 0;
  virtual std::string devstatIni() const { return ""; }

  // A checkout folder set before SetUp is used as it is.
  void SetUp() override {
    if (!checkout) {
      CheckoutSetup setup;
      setup.korvanixIni = setupIni();
      if (!devstatIni().empty()) setup.devstatIni = devstatIni();
      setup.stagedFiles = {module_};
      checkout = std::make_shared<CheckoutFixture>(setup);
    }
    load();
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  void load() {
    host = std::make_unique<ModuleHost>(checkout->path(module_));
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
  // The host tries a step again while it fails, as the front-end does: up to
  // `hostTries` times, a second apart.
  std::int32_t withRetries(const std::function<std::int32_t()>& step) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < hostTries; ++attempt) {
      r = step();
      if (r == 0) return 0;
      clock.advance(1000);
    }
    return r;
  }
  std::string devstat() const { return checkout->readFile("devstat.ini"); }
  bool dayOpenInDevstat() const { return devstat().find("TerminalAberto=1") != std::string::npos; }
  double readRegister(std::int32_t tipo, char* text = nullptr) {
    double value = -1;
    FISCAL_REGISTRADOR reg{tipo, &value, text};
    send(DrvFISCAL_LeRegistrador, param(&reg));
    return value;
  }
  // Lines printed that contain `text`.
  std::size_t printedWith(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : simulator.printed()) n += line.find(text) != std::string::npos;
    return n;
  }
  // What the printer's journal holds, entries separated by '|'.
  std::string journal() const {
    std::string j;
    for (const auto& e : simulator.journal()) j += e + "|";
    return j;
  }

  int hostTries = 3;
  VirtualClock clock;
  FakeSerialPort com1{1};
  DamagingLink line{com1, 0, 1};
  Simulator simulator;
  std::shared_ptr<CheckoutFixture> checkout;
  std::unique_ptr<ModuleHost> host;

 private:
  std::string module_;
};

}  // namespace kx::testing
