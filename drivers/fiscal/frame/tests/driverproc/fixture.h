// A checkout with the test driver loaded as the front-end loads a fiscal
// driver, its printer on a fake COM1 (ready: DSR on), and a virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscaltest.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace fiscal_driver_test {

namespace ft = kx::testing::fiscaltest;

using kx::testing::param;

class DriverTest : public ::testing::Test {
 protected:
  // korvanix.ini of the checkout; a test fixture may change it.
  virtual std::string setupIni() const {
    return "[FiscalTeste]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  }
  virtual std::string devstatIni() const { return ""; }

  void SetUp() override {
    com1.setModemStatus(kx::platform::kModemDsr);
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni();
    if (!devstatIni().empty()) setup.devstatIni = devstatIni();
    setup.testModules = {ft::kFileName};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    load();
  }

  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  // Loads the driver and opens it as the front-end does.
  void load(kx::testing::ModuleHost::LoadInfo info = kx::testing::ModuleHost::LoadInfo::kIdle) {
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path(ft::kFileName));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom", info));
  }
  // Unloads it (DM_CLOSE, DM_FREE) and loads it again: its state starts over.
  void reload() {
    host->finish();
    load();
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  std::int32_t query(ft::Query what) { return send(ft::kQuery, what); }
  std::string text(ft::Query what) {
    char buffer[64] = {};
    send(ft::kText, what, param(buffer));
    return buffer;
  }
  std::int32_t abre(const FISCAL_DADOSPDV* dados = nullptr) {
    return send(DrvFISCAL_Abre, param(dados));
  }
  std::string errorText(std::uint16_t size = 200) {
    std::string buffer(size + 1u, '\x7f');
    const std::int32_t n = send(DrvFISCAL_TextoErro, param(buffer.data()), size);
    return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer.c_str());
  }
  std::string wire(kx::testing::FakeSerialPort& port) {
    return std::string(port.wire().begin(), port.wire().end());
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

}  // namespace fiscal_driver_test
