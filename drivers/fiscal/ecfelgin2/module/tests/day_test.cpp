// Whole fiscal days through DriverProc, for every model.
#include "elgin_fixture.h"

namespace elgindrv {
namespace {

// Plays a fiscal day as a host would, from opening the till through sales, payment, a linked
// receipt and the X reading to the Z reduction, and checks the driver's answers against what the
// simulator recorded. The same day runs once per ModelCase, whose description goes into the
// settings and whose other two fields are what the driver must then send and report. The steps
// build on one another, so a failed one ends the test. A second fixture starts with the day open
// in the simulator and runs only a long reduction.
struct ModelCase {
  const char* description;
  const char* sellCommand;
  const char* modelName;
};

class DayTest : public ElginTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  std::string description() const override { return GetParam().description; }
};

TEST_P(DayTest, AWholeDayRunsOnThePrinter) {
  openDay();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  FISCAL_INFODRIVER info{};
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  EXPECT_STREQ(info.Modelo, GetParam().modelName);

  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0) << errorText();
  EXPECT_DOUBLE_EQ(rate, 18.0);

  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 2, 5.5, '1')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "2", 1, 8.0, '0', 0.5)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("SABAO", "3", 1, 3.0, '2')), 0) << errorText();
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 3.0);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);
  // 2 x 5.50 plus 8.00 less 0.50 of discount gives 18.50; the cancelled 3.00 is out of the total,
  // though the item register still reads 3.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 18.5);

  HostSale sale(18.5, 0, {{0, 0, "Dinheiro", 10.0}, {2, 0, "Cartao", 8.5}}, {"Obrigado"});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(journalCount("pagamento 0 10"), 1u);
  // Modality 2 has no mapping in these settings and is paid on method 1; the amount travels with a
  // decimal comma.
  EXPECT_EQ(journalCount("pagamento 1 8,5"), 1u);
  EXPECT_EQ(runCount(GetParam().sellCommand), 3u);

  // The card allows a linked receipt: it opens on the card's payment.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_EQ(journalCount("AbreCreditoDebito"), 1u);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("Comprovante"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(journalCount("texto Comprovante\\n"), 1u);

  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_CRZ), 10);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  // One more than the 10 read before the reduction.
  EXPECT_EQ(readRegister(TIPOREG_CRZ), 11);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DayTest,
    ::testing::Values(ModelCase{"Urano Logger II", "VendeItem", "Logger II"},
                      ModelCase{"TERMOPRINTER TPF2001", "VendaDeItem", "Termoprinter"},
                      ModelCase{"IMPRESSORA FISCAL ELGIN MFD", "VendeItem", "Elgin MFD FIT"},
                      ModelCase{"Dataregis MFD Quick", "VendeItem", "Dataregis Quick"}));

// A reduction that keeps the printer busy for 19 minutes is waited for in
// one try, with the host's idle callback served all along.
class LongReductionTest : public ElginTest {
 protected:
  // options() is static because it runs before the base, and so before any member of this object,
  // is constructed.
  LongReductionTest() : ElginTest(options()) {}
  static sim::Options options() {
    sim::Options o;
    o.dayOpen = true;
    o.reductionMs = 19 * 60 * 1000;
    return o;
  }
};

TEST_F(LongReductionTest, TheReductionIsWaitedForInOneTry) {
  ASSERT_EQ(abre(), 0);
  const std::uint32_t idleBefore = host->idleCalls();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_GT(host->idleCalls() - idleBefore, 1000u);
  EXPECT_EQ(runCount("EmiteReducaoZ"), 1u);
  // One run alone would not prove one try: a request sent again would carry the repeat mark.
  for (const sim::Request& r : simulator.requests()) EXPECT_FALSE(r.repeat) << r.name;
  EXPECT_EQ(journalCount("reducao Z"), 1u);
}

}  // namespace
}  // namespace elgindrv
