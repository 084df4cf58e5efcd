// What the printer is sent and what the host is told, pinned as literal
// bytes and texts, through DriverProc against the simulator's MP-20
// dialect: the item record, the coupon footer, the final difference
// payment, the memory reading bounds, the error texts, the state and the
// drawer.
#include <cstring>
#include <string>
#include <vector>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

constexpr unsigned kCmdSellItem = 9;
constexpr unsigned kCmdMemoryReading = 8;
constexpr unsigned kCmdEndCoupon = 34;

// A printer with all sixteen rates programmed.
sim::Options SixteenRates() {
  sim::Options o = Mp20Printer(true);
  o.rates.assign(16, 1700);
  return o;
}

class RulesTest : public Mp20Test {
 protected:
  RulesTest() : Mp20Test(SixteenRates()) {}
  std::string devstatIni() const override { return OpenDayState(); }
  void SetUp() override {
    Mp20Test::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  std::string lastParams(unsigned command) const {
    const auto all = requestsOf(command);
    return all.empty() ? std::string("<none>") : all.back();
  }
};

// The item record of ESC 9: code (13), description (29), tax code (2),
// quantity (7, 3 dec.), unit price (8, 2 dec.), discount ("0000" or 8).
TEST_F(RulesTest, ItemRecord) {
  struct Case {
    char tax;
    const char* name;
    double discount;
    const char* record;
  } cases[] = {
      {'0', "ARROZ", 0,
       "0000000000789ARROZ                        01"
       "0002000"
       "00000550"
       "0000"},
      {'1', "ARROZ", 0,
       "0000000000789ARROZ                        01"
       "0002000"
       "00000550"
       "0000"},
      {'5', "ARROZ", 0,
       "0000000000789ARROZ                        05"
       "0002000"
       "00000550"
       "0000"},
      {'@', "ARROZ", 0,
       "0000000000789ARROZ                        16"
       "0002000"
       "00000550"
       "0000"},
      {'F', "ARROZ", 0,
       "0000000000789ARROZ                        FF"
       "0002000"
       "00000550"
       "0000"},
      {'X', "ARROZ", 0,
       "0000000000789ARROZ                        II"
       "0002000"
       "00000550"
       "0000"},
      {'1', "..........X", 0,
       "0000000000789Produto                      01"
       "0002000"
       "00000550"
       "0000"},
      // Never the word TOTAL on the printer.
      {'1', "SUBTOTAL DO DIA", 0,
       "0000000000789SUBT@TAL DO DIA              01"
       "0002000"
       "00000550"
       "0000"},
      {'1', "ARROZ", 0.25,
       "0000000000789ARROZ                        01"
       "0002000"
       "00000550"
       "00000050"},
  };
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  for (const Case& c : cases) {
    ASSERT_EQ(sell(HostItem(c.name, "789", 2, 5.50, c.tax, c.discount)), 0)
        << c.tax << " " << errorText();
    EXPECT_EQ(lastParams(kCmdSellItem), c.record) << c.tax << " " << c.name;
  }
}

// The footer: the consumer's line, then the host's texts, each ended with
// CR LF, at most six, up to the first empty one, never the word TOTAL.
TEST_F(RulesTest, CouponFooter) {
  struct Case {
    std::vector<std::string> messages;
    const char* footer;
  } cases[] = {
      {{"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"},
      {{"OBRIGADO", "", "DEPOIS"}, "OBRIGADO\r\n"},
      {{"Total de itens: 1"}, "T@TAL de itens: 1\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
    HostSale sale(10.00, 0, {{0, 0, "", 10.00}}, c.messages);
    ASSERT_EQ(close(sale), 0) << errorText();
    EXPECT_EQ(lastParams(kCmdEndCoupon), c.footer);
  }
}

// LeituraMF bounds: reduction counters when either begins with "0000",
// else dates; the defaults of an absent bound.
TEST_F(RulesTest, MemoryReadingBounds) {
  struct Case {
    const char* start;
    const char* end;
    const char* params;
  } cases[] = {
      {"00000010", "00000020", "000010000020I"},
      {nullptr, nullptr, "010196311253I"},
      {"20261201", "20261217", "011226171226I"},
      {nullptr, "00000020", "000001000020I"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(DrvFISCAL_LeituraMF, param(c.start), param(c.end)), 0) << errorText();
    EXPECT_EQ(lastParams(kCmdMemoryReading), c.params);
  }
}

// Last item cancelled on a coupon without items: nothing to take back.
TEST_F(RulesTest, CancelItemOnAnEmptyCoupon) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  double out = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaItem, param(&out)), DRVRET_BLOQUEADO);
  EXPECT_EQ(simulator.journalCount("CANCELA ITEM"), 0u);
}

// The error text is the status bytes' own: the whole text, not a prefix.
TEST_F(RulesTest, ErrorTexts) {
  ASSERT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(errorText(), "Erro MP-20: 00/00: Erro Indeterminado");
  const double supply = 50.00;
  simulator.inject({sim::FaultKind::kRefused, 25, 1, 1, 30});
  EXPECT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro MP-20: 00/01: Erro Indeterminado");
  simulator.inject({sim::FaultKind::kSilence, 25, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), DRVRET_ERRO);
  // No answer: FF, and the second byte as the last answer left it.
  EXPECT_EQ(errorText(), "Erro MP-20: FF/01: Falha de Comunicação com a Impressora");
}

// The state reads the grand total and the document counter before the
// status: a grand total that cannot be read is a failure.
TEST_F(RulesTest, StateReadsTheTotals) {
  const std::size_t before = simulator.requests().size();
  ASSERT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  std::vector<std::string> sent;
  for (std::size_t i = before; i < simulator.requests().size(); ++i) {
    const auto& r = simulator.requests()[i];
    sent.push_back(std::to_string(r.command) + ":" + r.params);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"35:\x03", "35:\x06", "19:"}));
  simulator.inject({sim::FaultKind::kShortAnswer, 35});
  EXPECT_EQ(send(DrvFISCAL_Estado), DRVRET_ERRO);
}

// Opening the drawer waits 500 ms before its sensor is asked.
TEST_F(RulesTest, DrawerPauseBeforeTheSensor) {
  const std::uint32_t start = clock.now();
  send(DrvFISCAL_Gaveta, 0);
  EXPECT_GE(clock.now() - start, 500u);
  EXPECT_EQ(simulator.timesRun(23), 1u);
}

// The driver description: the template's 35 bytes with the drawer bit of
// these settings (no cheque).
TEST_F(RulesTest, InfoDriverBytes) {
  std::uint8_t info[35] = {};
  info[0] = 35;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(info)), 1);
  const std::vector<std::uint8_t> expected = {
      35, 0, 'B', 'e', 'm', 'a',  't',  'e',  'c',  'h', 0, 0,   0, 0, 0, 0, 0, 0,
      0,  0, 0,   0,   0,   0x0F, 0x17, 0x0E, 0x00, 0,   0, 100, 0, 6, 0, 5, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(info, info + 35), expected);
}

// Single-command messages: what goes to the printer.
TEST_F(RulesTest, SingleCommandMessages) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0);
  FISCAL_ITEM item{};
  item.NumItem = 3;
  EXPECT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&item)), 0) << errorText();
  EXPECT_EQ(lastParams(31), "0003");
}

// Paper low or out is "no paper"; a status that cannot be read is not.
// The day state is 1 also when the status cannot be read.
TEST_F(RulesTest, PaperAndDayState) {
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  simulator.setPaperLow(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  simulator.inject({sim::FaultKind::kSilence, 19, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.inject({sim::FaultKind::kSilence, 19, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
}

// The clock: date, hour and minute from variable 23; the second stays as
// the caller had it.
TEST_F(RulesTest, LeDataHora) {
  std::uint8_t when[7] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 77};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(when)), 1);
  EXPECT_EQ(when[0] | when[1] << 8, 2026);
  EXPECT_EQ(when[2], 12);
  EXPECT_EQ(when[3], 17);
  EXPECT_EQ(when[6], 77);
}

// Without a document in the station only its status is asked.
TEST_F(RulesTest, ExpulsaDocumentoWithoutADocument) {
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0) << errorText();
  EXPECT_EQ(requestsOf(62), (std::vector<std::string>{"0"}));
}

// A printer whose subtotal, once the closing started, is still the whole
// total: the final difference is the subtotal after the closing started
// less what the host paid, not what the printer answers after payments.
class TotalSubtotalTest : public Mp20Test {
 protected:
  static sim::Options Printer() {
    sim::Options o = NamedFormsPrinter();
    o.subtotalIsTotal = true;
    return o;
  }
  TotalSubtotalTest() : Mp20Test(Printer()) {}
  std::string devstatIni() const override { return OpenDayState(); }
};

TEST_F(TotalSubtotalTest, FinalDifferenceIsWhatTheHostLeftUnpaid) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 30.00, '1')), 0) << errorText();
  HostSale sale(30.00, 0, {{1, 0, "", 10.00}});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 2 1000"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 1 2000"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 1 3000"), 0u) << journal();
}

}  // namespace
}  // namespace mp20drv
