// The Quattro Easy APF lane against the "ESC ." simulator as a Quattro on a
// fake COM16, on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kx/testing/checkout_fixture.h"
#include "kx/testing/day/easyapf_lane.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace sim = kx::testing::ifs;
using Kind = sim::JournalEntry::Kind;

// Drives a short fiscal day through the lane and then judges it by what the simulated printer
// recorded, not by the text the lane prints. The options give the simulator its personality and
// serial number, and the setup points the driver at the port number of the fake port. The steps
// must all pass before the journal, the totals and the end state are read.
sim::Options quattro() {
  sim::Options options;
  options.personality = sim::Personality::kQuattro;
  options.serial = "QT0012345";
  return options;
}

kx::testing::CheckoutSetup laneSetup() {
  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = "[Quattro V01.02]\r\nPortaDeComunicacao=COM16:9600,N,8,1\r\nGaveta=1\r\n";
  setup.stagedFiles = {"ecfeasyapf.d32"};
  return setup;
}

TEST(EasyApfLane, ShortFiscalDayWithASplitNameALinkedReceiptAndTheDrawer) {
  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com16{16};
  sim::Simulator printer(com16, quattro());
  kx::testing::CheckoutFixture checkout(laneSetup());
  auto lane = kx::testing::day::makeEasyApfLane(checkout.folder());
  std::ostringstream out;
  ASSERT_EQ(kx::testing::day::runSteps(lane->steps(), out), 0) << out.str();

  EXPECT_EQ(printer.count(Kind::kItem, "ARROZ TIPO 1 PACOTE"), 1u);
  EXPECT_EQ(printer.count(Kind::kItem, "FEIJAO"), 1u);
  // The rest of the split name is a line of its own: 9 characters and 31 blanks make 40 columns.
  EXPECT_EQ(printer.count(Kind::kLine, "GRANDE 5K" + std::string(31, ' ')), 1u);
  EXPECT_EQ(printer.count(Kind::kDiscount, "ITEM"), 1u);
  // The card on the printer's payment 03, the cash on 01; the linked receipt
  // names the coupon and the card's payment.
  std::vector<std::pair<std::string, std::int64_t>> payments;
  // The payments are collected in journal order, so the comparison also fails if the cash comes
  // before the card.
  for (const auto& e : printer.journal())
    if (e.kind == Kind::kPayment) payments.emplace_back(e.text, e.cents);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {{"03", 800}, {"01", 1000}};
  EXPECT_EQ(payments, expected);
  EXPECT_EQ(printer.count(Kind::kLine, "VINCULADO 000203"), 1u);
  EXPECT_EQ(printer.count(Kind::kLine, "COMPROVANTE CARTAO"), 1u);
  // Both document names are eight characters long, so the trailing blank belongs to the string.
  EXPECT_EQ(printer.count(Kind::kDocument, "LEIT. X "), 2u);
  EXPECT_EQ(printer.count(Kind::kDocument, "REDUCAO "), 1u);
  // The value equals the two payments above in cents, 800 + 1000 = 1800.
  EXPECT_EQ(printer.value("GT"), 1800);
  EXPECT_EQ(printer.value("CRZ"), 1);
  EXPECT_FALSE(printer.dayOpen());
  EXPECT_FALSE(printer.documentOpen());
  EXPECT_TRUE(printer.drawerOpen());
  EXPECT_NE(checkout.readFile("devstat.ini").find("TerminalAberto=0"), std::string::npos)
      << checkout.readFile("devstat.ini");
}

}  // namespace
