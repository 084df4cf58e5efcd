// The faults mended in this driver, each through DriverProc.
#include <cstring>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

using FaultTest = ElginTest;

// Makes the printer refuse a chosen command, or gives the driver awkward input, and checks that
// the driver's answer, its counts and the simulator's journal still agree. A fault is injected
// just before the step it should hit, after the day and coupon have been opened without trouble.
// Where the wording of a command matters, lastRequestOf gives the parameters of the latest request
// of that name, or an empty string if none was sent, which makes a search in it fail.
std::string lastRequestOf(const sim::Simulator& s, const std::string& name) {
  std::string params;
  for (const sim::Request& r : s.requests())
    if (r.name == name) params = r.params;
  return params;
}

TEST_F(FaultTest, AnItemWhoseDiscountIsRefusedStaysSoldAndCounted) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  // A sale with a discount takes two commands, VendeItem and then AcresceItemFiscal. Refusing the
  // second leaves an item the printer has already registered, while the host is told of an error.
  simulator.inject({sim::FaultKind::kPrinterError, "AcresceItemFiscal", 1, 1, 8000});
  EXPECT_EQ(sell(HostItem("LEITE", "1", 1, 4.0, '1', 0.5)), DRVRET_ERRO);
  EXPECT_NE(errorText().find("Comando fora de seq"), std::string::npos);
  EXPECT_EQ(journalCount("acrescimo desfeito"), 1u);
  // The printer holds the item: the driver counts it and can cancel it.
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
  double out = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&out)), 0) << errorText();
  // The full 4.00 and not 3.50, since the discount never took hold.
  EXPECT_DOUBLE_EQ(out, 4.0);
}

TEST_F(FaultTest, AnItemThePrinterRefusedIsNotCounted) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  simulator.inject({sim::FaultKind::kPrinterError, "VendeItem", 1, 1, 8005});
  EXPECT_EQ(sell(HostItem("LEITE", "1", 1, 4.0, '1')), DRVRET_ERRO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  HostSale sale(0, 0, {{0, 0, "Dinheiro", 0}});
  // With no item counted the close is turned away as blocked, not as a printer error.
  EXPECT_EQ(close(sale), DRVRET_BLOQUEADO);
}

TEST_F(FaultTest, ARetriedCloseGoesOnWhereItStopped) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 20.0, '1')), 0);
  simulator.inject({sim::FaultKind::kPrinterError, "PagaCupom", 2, 1, 8000});
  // 20.00 sold less 1.00 of discount leaves 19.00, paid as 10.00 and 9.00. The refusal falls among
  // the payments, when the discount is already on the coupon.
  HostSale sale(19.0, 1.0, {{0, 0, "Dinheiro", 10.0}, {2, 0, "Cartao", 9.0}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  ASSERT_EQ(close(sale), 0) << errorText();
  // Counted over both closes: a second close that began afresh would give the discount or the cash
  // payment twice.
  EXPECT_EQ(journalCount("desconto AcresceSubtotal"), 1u);
  EXPECT_EQ(journalCount("pagamento 0 10"), 1u);
  EXPECT_EQ(journalCount("pagamento 1 9"), 1u);
  EXPECT_EQ(journalCount("cupom encerrado"), 1u);
}

TEST_F(FaultTest, TaxCodeZeroKeepsTheFirstIcmsRateEvenWhenItIsRateOne) {
  ASSERT_EQ(abre(), 0);
  // All three rates are asked for before the sale, so that a later rate has had its chance to
  // displace the first as the one for code '0'.
  for (std::uint16_t n = 1; n <= 3; ++n) {
    double rate = 0;
    ASSERT_EQ(send(DrvFISCAL_LeAliquota, n, param(&rate)), 0);
  }
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 1.0, '0')), 0);
  EXPECT_NE(lastRequestOf(simulator, "VendeItem").find("CodAliquota=0"), std::string::npos);
}

TEST_F(FaultTest, AReadingXThatFailedIsAFailure) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kPrinterError, "EmiteLeituraX", 1, 1, 7003});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), DRVRET_ERRO);
  // The injected fault was for one reading, so the same call now succeeds; the paper-out case
  // below uses the other argument value.
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
}

TEST_F(FaultTest, AQuoteInADescriptionStaysInsideItsValue) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  // Left as it is, the first quote would end NomeProduto and the rest would read as a second
  // PrecoUnitario of 0,01. Both quotes become apostrophes, and the total stays 7.00.
  ASSERT_EQ(sell(HostItem("CAIXA 5\" PrecoUnitario=0,01 X=\"", "1", 1, 7.0, '1')), 0);
  const std::string params = lastRequestOf(simulator, "VendeItem");
  EXPECT_NE(params.find("NomeProduto=\"CAIXA 5' PrecoUnitario=0,01 X='\""), std::string::npos)
      << params;
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 7.0);
}

TEST_F(FaultTest, TheErrorTextNeverPassesItsSize) {
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kPrinterError, "EmiteLeituraX", 1, 1, 8014});
  ASSERT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
  // A host's buffer holds `size` characters and the NUL; this driver's
  // text takes at most size - 2 of them, and nothing past its NUL is written.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0, ""}, {1, ""}, {2, ""}, {5, "Mei"}, {10, "Meio de "}};
  // Size 5 leaves 3 characters, "Mei"; size 10 leaves 8, the last of them a blank. Sizes 0 and 1
  // must give an empty text too, although size - 2 would be negative.
  for (const auto& [size, text] : cases) {
    SCOPED_TRACE(size);
    char buffer[16];
    // The filler shows up any byte written past the NUL.
    std::memset(buffer, 'z', sizeof buffer);
    const std::int32_t n = send(DrvFISCAL_TextoErro, param(buffer), size);
    EXPECT_EQ(n, static_cast<std::int32_t>(std::strlen(text)));
    EXPECT_STREQ(buffer, text);
    for (std::size_t i = std::strlen(text) + 1; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], 'z') << i;
  }
  // Reading the text does not use it up: after five short reads it is still there in full.
  EXPECT_EQ(errorText(), "Meio de Pagamento não definido. Meio de Pagamento não definido.");
}

TEST_F(FaultTest, PaperRunningOutDuringTheCloseCountsAsDone) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0);
  // The printer reports this at the last command, with the item and payment already taken, so the
  // host must not be led to close again.
  simulator.inject({sim::FaultKind::kPrinterError, "EncerraDocumento", 1, 1, 7004});
  HostSale sale(2.0, 0, {{0, 0, "Dinheiro", 2.0}});
  EXPECT_EQ(close(sale), 0);
  EXPECT_EQ(errorText(), "");
}

TEST_F(FaultTest, TotalsOutOfStepLeaveTheCouponOpen) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0);
  // The host says 3.00 where the printer holds 2.00.
  HostSale sale(3.0, 0, {{0, 0, "Dinheiro", 3.0}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro de sincronismo");
  EXPECT_TRUE(simulator.couponOpen());
}

}  // namespace
}  // namespace elgindrv
