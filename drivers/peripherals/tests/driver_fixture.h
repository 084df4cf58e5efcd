// A peripheral driver in a checkout folder, loaded by the module host as
// the front-end loads it, its device simulated on a fake serial port,
// everything on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace peripherals_test {

using kx::testing::param;

class DriverTest : public ::testing::Test {
 protected:
  // Loads `module` ("scalefz") from a checkout folder whose korvanix.ini is `ini`.
  void start(const std::string& module, const std::string& ini, const char* classKey) {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = ini;
    setup.stagedFiles = {module + ".d32"};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path(module + ".d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start(classKey));
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  // The lines of today's trace log.
  std::vector<std::string> traceLines() const {
    const auto log = kx::testing::decodeLog(checkout->readFile("logerros/trace.017"));
    EXPECT_TRUE(log.ok()) << log.error;
    return log.lines;
  }
  bool traced(const std::string& text) const {
    for (const auto& line : traceLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The lines of today's error log (none when nothing was logged).
  std::vector<std::string> errorLines() const {
    const auto log = kx::testing::decodeLog(checkout->readFile("logerros/erro.017"));
    return log.lines;
  }
  bool logged(const std::string& text) const {
    for (const auto& line : errorLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  kx::testing::VirtualClock clock;
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

}  // namespace peripherals_test
