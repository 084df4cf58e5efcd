// A printer answer that comes late, on each family whose printer can be
// made to answer late: whatever the delay and whichever exchange it hits,
// the items the printer registered are the sales the host was told
// succeeded, and the coupon still closes on the host's own total.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/bematech_simulator.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::testing::HostItem;
using kx::testing::HostSale;
using kx::testing::param;

// Which exchange of a sale the late answer hits.
enum class Hit { kSale, kStatus, kSubtotal };

// One family on its printer: the module in a checkout folder, the printer
// on a fake COM1, all on the virtual clock.
class Rig {
 public:
  virtual ~Rig() = default;
  // Arms the printer to answer the next exchange of `hit` `ms` late.
  virtual void answerLate(Hit hit, std::uint32_t ms) = 0;
  // Items on the printer's open coupon.
  virtual std::size_t printerItems() const = 0;
  virtual bool couponClosed() const = 0;
  virtual std::string journal() const = 0;

  void start(const std::string& module, const std::string& setupIni,
             const std::string& devstatIni) {
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = setupIni;
    setup.devstatIni = devstatIni;
    setup.stagedFiles = {module};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path(module));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("ImpressoraDeCupom"));
  }
  void finish() {
    if (host) host->finish();
    host.reset();
  }
  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  std::string errorText() {
    char buffer[256] = {};
    send(DrvFISCAL_TextoErro, param(buffer), 200);
    return buffer;
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com1{1};
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
};

namespace bema = kx::testing::bematech;

// ecfmp2550 and ecfmp20: one simulator, two dialects.
class BematechRig : public Rig {
 public:
  struct Commands {
    int sale, status, subtotal;
  };
  BematechRig(bema::Options options, Commands commands)
      : simulator(com1, std::move(options)), commands_(commands) {}
  void answerLate(Hit hit, std::uint32_t ms) override {
    const int command = hit == Hit::kSale     ? commands_.sale
                        : hit == Hit::kStatus ? commands_.status
                                              : commands_.subtotal;
    simulator.inject({bema::FaultKind::kLate, command, 1, 1, 0, ms});
  }
  std::size_t printerItems() const override { return simulator.journalCount("ITEM"); }
  bool couponClosed() const override { return !simulator.couponOpen(); }
  std::string journal() const override {
    std::string j;
    for (const auto& e : simulator.journal()) j += e + "|";
    return j;
  }
  bema::Simulator simulator;

 private:
  Commands commands_;
};

std::unique_ptr<Rig> Mp2550Rig() {
  bema::Options o;
  o.dayOpen = true;
  auto rig = std::make_unique<BematechRig>(o, BematechRig::Commands{63, 19, 29});
  rig->start("ecfmp2550.d32", "[BematechFiscal3]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n",
             "[BematechFiscal3]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\n"
             "DataAbertura=17122026\r\nAberto=1\r\n");
  return rig;
}

std::unique_ptr<Rig> Mp20Rig() {
  bema::Options o;
  o.dialect = bema::Mp20();
  o.dayOpen = true;
  auto rig = std::make_unique<BematechRig>(o, BematechRig::Commands{9, 19, 29});
  rig->start("ecfmp20.d32", "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\n",
             "[BematechFiscal]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\n"
             "DataAbertura=17122026\r\nAberto=1\r\n");
  return rig;
}

struct Family {
  const char* name;
  std::function<std::unique_ptr<Rig>()> make;
};

const Family kFamilies[] = {
    {"ecfmp2550", Mp2550Rig},
    {"ecfmp20", Mp20Rig},
};

struct Case {
  Family family;
  Hit hit;
  std::uint32_t lateMs;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const char* hit = info.param.hit == Hit::kSale     ? "sale"
                    : info.param.hit == Hit::kStatus ? "status"
                                                     : "subtotal";
  return std::string(info.param.family.name) + "_" + hit + "_" + std::to_string(info.param.lateMs) +
         "ms";
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Family& f : kFamilies) {
    for (Hit hit : {Hit::kSale, Hit::kStatus, Hit::kSubtotal}) {
      for (std::uint32_t ms : {500u, 2000u, 5000u, 10000u, 15000u}) cases.push_back({f, hit, ms});
    }
  }
  return cases;
}

class LateAnswerTest : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (rig) rig->finish();
  }
  std::unique_ptr<Rig> rig;
};

// The longest a sale may take: the printer's item time-out with its ready
// wait and the confirming reads, well under a minute.
constexpr std::uint32_t kSaleBoundMs = 60000;

TEST_P(LateAnswerTest, PrinterItemsAreTheHostsSales) {
  const Case& c = GetParam();
  rig = c.family.make();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_EQ(rig->send(DrvFISCAL_Abre), 0) << rig->errorText();
  ASSERT_EQ(rig->send(DrvFISCAL_AbreCupom), 0) << rig->errorText();
  HostItem rice("ARROZ", "789", 1, 2.50, '1');
  ASSERT_EQ(rig->send(DrvFISCAL_VendeItem, param(&rice.record)), 0) << rig->errorText();

  rig->answerLate(c.hit, c.lateMs);
  std::size_t sold = 1;
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t start = rig->clock.now();
    const std::int32_t r = rig->send(DrvFISCAL_VendeItem, param(&rice.record));
    EXPECT_LE(rig->clock.now() - start, kSaleBoundMs) << "sale " << i;
    if (r == 0) ++sold;
    EXPECT_EQ(rig->printerItems(), sold)
        << "sale " << i << " answered " << r << " (" << rig->errorText() << ") " << rig->journal();
  }
  // The late answer is long gone: the coupon closes on what the host sold.
  rig->clock.advance(20000);
  HostSale sale(2.50 * static_cast<double>(sold), 0, {{1, 0, "", 100.00}});
  EXPECT_EQ(rig->send(DrvFISCAL_FechaCupom, param(sale.record())), 0)
      << rig->errorText() << " " << rig->journal();
  EXPECT_TRUE(rig->couponClosed());
  EXPECT_EQ(rig->printerItems(), sold);
}

INSTANTIATE_TEST_SUITE_P(Families, LateAnswerTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
