// Messages of the set reached through DriverProc, each with the literal
// parameter list it sends and what it answers; the item totals' worked
// examples of every model's rounding.
#include <string>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

std::string lastParams(const sim::Simulator& s, const std::string& name) {
  std::string params;
  for (const sim::Request& r : s.requests())
    if (r.name == name) params = r.params;
  return params;
}

struct Totals {
  double total;
  double discount;
};

class MessagesTest : public ElginTest {
 protected:
  Totals calcula(double quantity, double price, double discount) {
    HostItem item("X", "1", quantity, price, '1', discount);
    EXPECT_EQ(send(DrvFISCAL_CalculaItem, param(&item.record)), 0);
    return {item.record.TotalItem, item.record.DescontoItem};
  }
};

// Models 0, 2 and 3 round half to even on the third decimal.
TEST_F(MessagesTest, ItemTotalsRoundHalfToEven) {
  struct Row {
    double quantity, price, discount;
    Totals expected;
  };
  const Row rows[] = {
      {1, 2.345, 0, {2.34, 0}},    {1, 2.355, 0, {2.36, 0}}, {1, 2.3451, 0, {2.35, 0}},
      {1, 2.346, 0, {2.35, 0}},    {1, 2.349, 0, {2.35, 0}}, {3, 1.00, 0.5, {1.50, 1.50}},
      {2, 1.25, 0.001, {2.50, 0}},
  };
  const std::size_t before = simulator.requests().size();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.price);
    const Totals t = calcula(row.quantity, row.price, row.discount);
    EXPECT_DOUBLE_EQ(t.total, row.expected.total);
    EXPECT_DOUBLE_EQ(t.discount, row.expected.discount);
  }
  EXPECT_EQ(simulator.requests().size(), before) << "no printer I/O";
}

class TermoprinterTest : public MessagesTest {
 protected:
  std::string description() const override { return "TERMOPRINTER TPF2001"; }
};

// Model 1 truncates.
TEST_F(TermoprinterTest, ItemTotalsTruncate) {
  const Totals plain = calcula(1, 2.349, 0);
  EXPECT_DOUBLE_EQ(plain.total, 2.34);
  EXPECT_DOUBLE_EQ(plain.discount, 0);
  // (1.00 - 0.333) x 3 = 2.001 -> 2.00; the discount is what is left of 3.00.
  const Totals discounted = calcula(3, 1.00, 0.333);
  EXPECT_DOUBLE_EQ(discounted.total, 2.00);
  EXPECT_DOUBLE_EQ(discounted.discount, 1.00);
}

TEST_F(MessagesTest, ItemsByNumberTheirDiscountsAndRates) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 5.0, '1')), 0);
  ASSERT_EQ(sell(HostItem("FEIJAO", "2", 1, 8.0, '1')), 0);
  HostItem byNumber("FEIJAO", "2", 1, 8.0, '1');
  byNumber.record.NumItem = 2;
  byNumber.record.DescontoItem = 0.5;
  ASSERT_EQ(send(DrvFISCAL_DescontoItem, param(&byNumber.record)), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "AcresceItemFiscal"), "Cancelar=N NumItem=2 ValorAcrescimo=-0,5");
  byNumber.record.NumItem = 1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&byNumber.record)), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "CancelaItemFiscal"), "NumItem=1");
  EXPECT_EQ(journalCount("item cancelado 1"), 1u);
  // An item the printer does not have is refused with its text.
  byNumber.record.NumItem = 9;
  EXPECT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&byNumber.record)), DRVRET_ERRO);
  EXPECT_NE(errorText().find("Comando fora de seq"), std::string::npos) << errorText();
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 1750), 0);
  EXPECT_EQ(lastParams(simulator, "DefineAliquota"), "PercentualAliquota=17,5");
}

TEST_F(MessagesTest, PaperClockAndDrawer) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  EXPECT_EQ(lastParams(simulator, "LeInteiro"), "NomeInteiro=\"EstadoGeralECF\"");

  REGTEMPO t{};
  ASSERT_EQ(send(DrvFISCAL_LeDataHora, param(&t)), 1);
  EXPECT_EQ(t.date.year, 2026);
  EXPECT_EQ(t.date.month, 12);
  EXPECT_EQ(t.date.day, 17);
  EXPECT_EQ(t.time.hour, 10);
  EXPECT_EQ(t.time.minute, 20);
  EXPECT_EQ(t.time.second, 30);

  // Open and read: the sensor's flag as it is (no inverted signal here).
  simulator.setInteger("SensorGaveta", 1);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(lastParams(simulator, "AbreGaveta"), "TempoAcionamentoGaveta=100");
  EXPECT_EQ(lastParams(simulator, "LeIndicador"), "NomeIndicador=\"SensorGaveta\"");
  const std::size_t opened = runCount("AbreGaveta");
  simulator.setInteger("SensorGaveta", 0);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
  EXPECT_EQ(runCount("AbreGaveta"), opened) << "read only";
}

class InvertedDrawerTest : public ElginTest {
 protected:
  std::string moreSettings() const override { return "Gaveta=1\r\nInvertida=1\r\n"; }
};

TEST_F(InvertedDrawerTest, TheInvertedSignalIsNegated) {
  ASSERT_EQ(abre(), 0);
  simulator.setInteger("SensorGaveta", 1);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
  simulator.setInteger("SensorGaveta", 0);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 1);
}

class NoDrawerTest : public ElginTest {
 protected:
  std::string moreSettings() const override { return ""; }
};

TEST_F(NoDrawerTest, WithoutADrawerTheAnswerIsFailure) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), DRVRET_ERRO);
  EXPECT_EQ(runCount("AbreGaveta"), 0u);
}

// Lines fed after a pending text print with the next block.
TEST_F(MessagesTest, FedLinesFollowThePendingLine) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("A"), 0), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"A\\n \\n \\n\"");
}

}  // namespace
}  // namespace elgindrv
