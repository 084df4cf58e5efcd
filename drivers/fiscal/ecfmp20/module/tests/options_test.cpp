// Payment names, configuring mid-day, registers and the receipts setting.
#include <cstring>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class OptionsTest : public Mp20Test {
 protected:
  std::string setupIni() const override {
    return "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\nTipoVinculado=0\r\n";
  }
};

// Only forms 2 to 5 without a subtype are named; the names reach the
// printer at the next day opening, in capitals.
TEST_F(OptionsTest, PaymentNamesReachThePrinterAtTheOpening) {
  ASSERT_EQ(abre(), 0) << errorText();
  struct Case {
    FISCAL_NOMEPAGAMENTO name;
  } cases[] = {{{1, 0, "cartao"}}, {{4, 0, "ticket"}}, {{5, 0, "NOPE5"}}, {{2, 1, "NOPE2"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&c.name)), 1);
  }
  EXPECT_EQ(sent(73), 0u);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  const auto names = requestsOf(73);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], std::string("CARTAO          Mod 02          Mod 03          ") +
                          "TICKET          COMPROVANTE     ");
  // Cleared names are programmed with their numbers again.
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 1);
}

// With no receipts, the non-fiscal messages print nothing.
TEST_F(OptionsTest, NoReceiptsPrintsNothing) {
  ASSERT_EQ(abre(), 0);
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("NADA"), IMP_FIMLINHA), 0);
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(OptionsTest, Registers) {
  ASSERT_EQ(abre(), 0);
  char serial[32] = {};
  readRegister(TIPOREG_NUMSERIE, serial);
  EXPECT_STREQ(serial, "BE0505756000000");
  EXPECT_EQ(readRegister(TIPOREG_COO), 100);
  EXPECT_EQ(readRegister(TIPOREG_GT), 10000.00);
  EXPECT_EQ(readRegister(TIPOREG_COLUNAS), 48);
  EXPECT_EQ(readRegister(TIPOREG_NUMECF), 7);
  double rate = 0;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.00);
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 1700), 1);
  EXPECT_EQ(simulator.journalCount("ALIQUOTA 1700"), 1u);
}

// Of the registers only the counters answer a failed read: the serial
// number then answers 0 with an empty text.
TEST_F(OptionsTest, UnreadSerialNumberIsAnEmptyText) {
  ASSERT_EQ(abre(), 0);
  char serial[32] = "OLD";
  double value = -1;
  FISCAL_REGISTRADOR reg{TIPOREG_NUMSERIE, &value, serial};
  // The grand total and the COO are read first: the third read is the serial's.
  simulator.inject({sim::FaultKind::kSilence, 35, 3, 3});
  EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  EXPECT_STREQ(serial, "");
  EXPECT_EQ(value, 0);
}

// GerarTrace is stored and shown only: with it on, a day's steps write no
// trace, and the setting is written back as it was.
class TraceSettingTest : public Mp20Test {
 protected:
  std::string setupIni() const override {
    return "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\nGerarTrace=1\r\n";
  }
};

TEST_F(TraceSettingTest, WritesNoTrace) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_EQ(checkout->readFile("logerros/trace.017"), "");
  EXPECT_EQ(checkout->readFile("trace.017"), "");
  EXPECT_EQ(host->send(DM_INSTALL), 1);
  EXPECT_NE(checkout->readFile("korvanix.ini").find("GerarTrace=1"), std::string::npos);
}

// Closing and opening the driver mid-coupon keeps the day and the coupon.
class MidDayTest : public OpenDayTest {};

TEST_F(MidDayTest, ReopeningMidCouponKeepsTheDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  HostSale sale(2.00, 0, {{0, 0, "", 2.00}});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

}  // namespace
}  // namespace mp20drv
