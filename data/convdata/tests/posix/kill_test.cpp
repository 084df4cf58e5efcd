// A checkout killed in the middle of pharmacy-benefit sales: whatever the
// moment, the exchange folders hold no request or a whole one, the coupon
// copies are whole, and the next sale works.
#include <signal.h>

#include <random>
#include <set>

#include "../convdata_fixture.h"
#include "kx/testing/child_process.h"

namespace kx::data {
namespace {

using kx::testing::ePharmaItem;
using kx::testing::vidaLinkItem;
using Answer = kx::testing::PbmScriptAnswer;

constexpr const char* kEan = "7891000100103";
constexpr const char* kCoupon = "CUPOM@LINHA 2@FIM";
const std::string kCopy("CUPOM\0LINHA 2\0FIM\0", 18);

class KillTest : public ConvDataTest {
 protected:
  void SetUp() override {
    vl.makeFolder("pdv-00/envio");
    vl.makeFolder("pdv-00/resposta");
    settings("UsaEPharma=1\r\nUsaVidaLink=1\r\nVLDirIO=" + vl.windows() + "\r\n");
    vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 0);
    host->moduleHost().onIdle([this] {
      fake->serve();
      vlFake->serve();
    });
  }

  // One sale on the selected service, from authorization to the coupon.
  bool sale(std::uint32_t service) {
    Answer authorization;
    authorization.items = {service == PBM_EPHARMA
                               ? ePharmaItem(kEan, 5, 1000, 100, 900, "T")
                               : vidaLinkItem(kEan, 5, {1000, 900, 0, 100, 0, 0})};
    Answer closing;
    closing.coupon = kCoupon;
    if (service == PBM_EPHARMA) {
      fake->script({authorization, closing});
    } else {
      vlFake->script({Answer{}, authorization, closing});
    }
    if (host->send(DrvCONVENIO_PBMSeleciona, service) != 0) return false;
    Request r("555", 1, 2);
    if (pbm(DrvCONVENIO_PBMAutoriza, r) != 0) return false;
    Request item;
    if (pbm(DrvCONVENIO_PBMIncluiItem, item.item(kEan, 1)) != 0) return false;
    Request out;
    if (host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()) != 0) return false;
    return couponLines() == std::vector<std::string>{"CUPOM", "LINHA 2", "FIM"};
  }

  // A request file is absent or one the sales above send, whole.
  static void expectNoneOrWhole(const std::string& bytes, const char* where) {
    if (bytes.empty()) return;
    static const std::set<std::string> bodies = {
        "04000000000555"
        "1\r\n",  // e-Pharma authorization
        "030001000002000000000555"
        "1\r\n" +
            std::string(kEan) + "01" + "0000900" + "1" + "T       " + "0000000" +
            std::string(40, ' ') + "\r\n",
        "11",                  // VidaLink activation
        "12000000000555\r\n",  // VidaLink authorization
        "130001000002000000987654\r\n" + std::string(kEan) + "01\r\n",
    };
    EXPECT_TRUE(bytes.size() > 4 && bodies.count(bytes.substr(4)) == 1) << where << ": " << bytes;
  }

  kx::testing::TempFolder vl;
  std::unique_ptr<kx::testing::EPharmaFake> vlFake;
};

TEST_F(KillTest, AKilledCheckoutLeavesWholeFilesAndTheNextSaleWorks) {
  if (!kx::testing::ChildProcess::supported()) GTEST_SKIP();
  std::mt19937 random(20261217);
  int killed = 0;
  for (int round = 0; round < 36; ++round) {
    // The child dies at the nth reading of the clock: inside a wait, between
    // the steps of an exchange, or while a coupon is saved.
    const std::uint32_t killAt = std::uniform_int_distribution<std::uint32_t>(1, 120)(random);
    kx::testing::ChildProcess child([&] {
      std::uint32_t reads = 0;
      clock.onRead([&](std::uint32_t) {
        if (++reads == killAt) raise(SIGKILL);
      });
      for (int i = 0; i < 50; ++i) {
        if (!sale(i % 2 == 0 ? PBM_EPHARMA : PBM_VIDALINK)) return 1;
      }
      return 0;
    });
    if (child.wait() == -1) ++killed;

    expectNoneOrWhole(exchange.read("env/x.txt"), "TX");
    expectNoneOrWhole(vl.read("pdv-00/envio/x.txt"), "envio");
    for (const char* copy : {"CONVEP.TMP", "CONVVL.TMP"}) {
      const std::string bytes = work.read(copy);
      EXPECT_TRUE(bytes.empty() || bytes == kCopy) << copy;
    }
  }
  EXPECT_GT(killed, 30);
  // This checkout carries on from whatever the killed one left.
  EXPECT_TRUE(sale(PBM_EPHARMA)) << lastError();
  EXPECT_TRUE(sale(PBM_VIDALINK)) << lastError();
}

}  // namespace
}  // namespace kx::data
