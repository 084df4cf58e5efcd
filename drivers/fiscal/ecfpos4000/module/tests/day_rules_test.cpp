// Rules of the fiscal day a host relies on: what a cancellation forgets, the
// payment table, the non-fiscal documents after a coupon, the day state read
// with the settings, and what the driver tells about itself.
#include <algorithm>
#include <sstream>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

sim::Options dayOpenToday() {
  sim::Options o;
  o.dayOpen = true;
  return o;
}

class DayRules : public Pos4000Test {
 protected:
  DayRules() : Pos4000Test(dayOpenToday()) {}

  // The data of the last block of `command` the printer received, taken or
  // not.
  std::vector<std::uint8_t> lastReceived(std::uint8_t command) const {
    const auto& blocks = simulator.received();
    const auto it = std::find_if(blocks.rbegin(), blocks.rend(),
                                 [command](const auto& b) { return b.command == command; });
    return it == blocks.rend() ? std::vector<std::uint8_t>{} : it->data;
  }
  std::size_t blocksOf(std::uint8_t command) const {
    return static_cast<std::size_t>(
        std::count_if(simulator.received().begin(), simulator.received().end(),
                      [command](const auto& b) { return b.command == command && b.isNew; }));
  }
  void closedCoupon() {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
    ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();
  }
};

// Once an item was cancelled by number, "cancel the last item" has nothing
// to name: it must not cancel whatever item the printer sold last.
TEST_F(DayRules, CancellingAnItemByNumberForgetsTheLastItem) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  for (const char* code : {"1", "2", "3"}) {
    ASSERT_EQ(sell(HostItem("ITEM", code, 1, 2.00, '1')), 0) << errorText();
  }
  HostItem second("ITEM", "2", 1, 2.00, '1');
  second.record.NumItem = 2;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&second.record)), 0) << errorText();
  double out = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaItem, param(&out)), DRVRET_BLOQUEADO);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(simulator.timesRun(180), 1u) << "item 3 stays sold";
}

class FullPaymentTable : public DayRules {
 protected:
  // Thirty entries, none free: modalities 10 to 39 on registers 'a' to 's'.
  std::string setupIni() const override {
    std::ostringstream kx;
    std::ostringstream ecf;
    for (int i = 0; i < 30; ++i) {
      kx << (i ? " " : "") << (10 + i) * 256;
      ecf << (i ? " " : "") << (i % 19) + 1;
    }
    return "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\nModKX=" + kx.str() +
           "\r\nModECF=" + ecf.str() + "\r\n";
  }
};

TEST_F(FullPaymentTable, KeepsChequeCardAndVoucherOnEntriesTwoToFour) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  ASSERT_EQ(close(HostSale(10.00, 0,
                           {{1, 0, "CHEQUE", 4.00},
                            {3, 0, "TICKET", 3.00},
                            {10, 0, "A", 2.00},
                            {39, 0, "B", 1.00}})),
            0)
      << errorText();
  std::vector<std::uint8_t> registers;
  for (const auto& run : simulator.commandsRun()) {
    if (run.command == 185) registers.push_back(run.data.at(0));
  }
  // Modality 1 on 'b', 3 on 'd'; 10 (entry 0) and 39 (entry 29) as stored.
  EXPECT_EQ(registers, (std::vector<std::uint8_t>{61, 63, 60, 70}));
}

TEST_F(DayRules, AReceiptAfterACouponLeavesThePendingMarkAsItIs) {
  ASSERT_EQ(abre(), 0) << errorText();
  closedCoupon();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_EQ(lastReceived(157), (std::vector<std::uint8_t>{1, 0}));
  // A second receipt for the same coupon still names the coupon.
  send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO);
  EXPECT_EQ(blocksOf(157), 2u);
  EXPECT_EQ(lastReceived(157), (std::vector<std::uint8_t>{1, 0}));
}

// The day state says closed (the printer's day was opened elsewhere): an
// open fiscal coupon still refuses the management report.
TEST_F(DayRules, AManagementReportIsRefusedWhileAFiscalCouponIsOpen) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_FALSE(dayOpenInDevstat());
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), DRVRET_ERRO);
  EXPECT_EQ(blocksOf(8), 0u) << "the coupon is not cancelled";
  EXPECT_EQ(simulator.docState(), sim::kDocCoupon);
}

class DayRulesDayOpen : public DayRules {
 protected:
  std::string devstatIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nTerminalAberto=1\r\n";
  }
};

// Another open document is no reason of the driver's to refuse, with the day
// open: the report is asked of the printer.
TEST_F(DayRulesDayOpen, OtherOpenDocumentsDoNotRefuseTheManagementReport) {
  ASSERT_EQ(abre(), 0) << errorText();
  closedCoupon();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  ASSERT_EQ(simulator.docState(), sim::kDocLinkedReceipt);
  send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL);
  EXPECT_EQ(blocksOf(8), 1u);
}

TEST_F(DayRules, FeedingLinesPrintsThePendingLineEvenWhenEmpty) {
  ASSERT_EQ(abre(), 0) << errorText();
  closedCoupon();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  const unsigned lines = simulator.timesRun(130);
  // Mode 2: the pending line only, no feed.
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 3 | (2 << 16)), 0);
  EXPECT_EQ(simulator.timesRun(130), lines + 1);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 3), 0);
  EXPECT_EQ(simulator.timesRun(130), lines + 1 + 1 + 3);
}

// devstat.ini changed by another program after the driver was loaded: the
// day's opening reads it again with the settings.
TEST_F(DayRules, TheDayOpeningReadsTheDayStateAgain) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);
  checkout->writeFile("devstat.ini", "[ItautecPOS4000 V1.00]\r\nTerminalAberto=1\r\n");
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), DRVRET_BLOQUEADO);
  EXPECT_EQ(simulator.timesRun(198), 0u);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
}

// The configuration dialog shows what the files hold: its start reads the
// day state with the settings.
TEST_F(DayRules, TheDialogStartReadsTheDayStateAgain) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);
  checkout->writeFile("devstat.ini", "[ItautecPOS4000 V1.00]\r\nTerminalAberto=1\r\n");
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) { d.click(kx::platform::kIdCancel); });
  EXPECT_EQ(send(DrvFISCAL_Configura), 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
}

TEST_F(DayRules, ChequesAreOfferedWithThePortClosedToo) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  unsigned char record[40] = {};
  record[0] = 35;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(record)), 1);
  EXPECT_EQ(record[27], 1) << "a three-station printer prints cheques";
}

class LongPortSettings : public Pos4000Test {
 protected:
  std::string setupIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1" + std::string(100, 'x') +
           "\r\n";
  }
};

TEST_F(LongPortSettings, ThePortSettingsKeepEightyCharacters) {
  ASSERT_EQ(host->install(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  const std::string key = "PortaDeComunicacao=";
  const std::size_t at = ini.find(key);
  ASSERT_NE(at, std::string::npos) << ini;
  const std::size_t end = ini.find_first_of("\r\n", at);
  EXPECT_EQ(ini.substr(at + key.size(), end - at - key.size()),
            "COM1:9600,E,8,1" + std::string(65, 'x'));
}

}  // namespace
}  // namespace pos4000drv
