// Messages of the set reached through DriverProc, each with the literal
// parameter list it sends and what it answers; the item totals' worked
// examples of every model's rounding.
#include <cstring>
#include <string>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

// Sends host messages through the driver's entry point and checks three things: the answer, the
// record the driver fills, and the literal request that reached the simulated printer. Fixtures
// vary the setup by overriding the printer's description, the settings text or the simulator's
// options. The simulator's request log is shared by a whole test, and the lookups take the latest
// match, so a check belongs right after the send it judges. A name that was never sent gives an
// empty string. Where a message must stay off the wire, the log's size is compared before and
// after.
std::string lastParams(const sim::Simulator& s, const std::string& name) {
  std::string params;
  for (const sim::Request& r : s.requests())
    if (r.name == name) params = r.params;
  return params;
}

// The two amounts the driver writes back into the host's item record.
struct Totals {
  double total;
  double discount;
};

class MessagesTest : public ElginTest {
 protected:
  // The discount is per unit, and the results are read from the same record that was sent. The
  // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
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
  // 2.345 is a tie and goes to the even 2.34, 2.355 goes to the even 2.36, while 2.3451 lies above
  // the tie and goes up. With a discount, 3 x (1.00 - 0.5) gives 1.50 and leaves 1.50 of the full
  // 3.00. In the last row 2 x 1.249 = 2.498 rounds back to 2.50, so the discount comes out as
  // zero.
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

// The description selects the model, so the inherited calcula runs here against the truncating
// one.
class TermoprinterTest : public MessagesTest {
 protected:
  std::string description() const override { return "TERMOPRINTER TPF2001"; }
};

// Model 1 truncates.
TEST_F(TermoprinterTest, ItemTotalsTruncate) {
  // The same 2.349 gives 2.35 on the rounding models. The 0.009 dropped here is not reported as a
  // discount.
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
  // NumItem picks the item on the coupon, counted from 1 in order of sale, so 2 is FEIJAO.
  byNumber.record.NumItem = 2;
  byNumber.record.DescontoItem = 0.5;
  ASSERT_EQ(send(DrvFISCAL_DescontoItem, param(&byNumber.record)), 0) << errorText();
  // A discount goes out as a negative surcharge, with a decimal comma and no trailing zero: 0.5
  // becomes -0,5.
  EXPECT_EQ(lastParams(simulator, "AcresceItemFiscal"), "Cancelar=N NumItem=2 ValorAcrescimo=-0,5");
  byNumber.record.NumItem = 1;
  // The record still holds the 0.5 discount, but the cancellation sends only the item number.
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&byNumber.record)), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "CancelaItemFiscal"), "NumItem=1");
  EXPECT_EQ(journalCount("item cancelado 1"), 1u);
  // An item the printer does not have is refused with its text.
  byNumber.record.NumItem = 9;
  EXPECT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&byNumber.record)), DRVRET_ERRO);
  EXPECT_NE(errorText().find("Comando fora de seq"), std::string::npos) << errorText();
  // The rate is given in hundredths of a percent: 1750 is 17.5 %.
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 1750), 0);
  EXPECT_EQ(lastParams(simulator, "DefineAliquota"), "PercentualAliquota=17,5");
}

TEST_F(MessagesTest, PaperClockAndDrawer) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  // The paper answer comes from the printer's general state integer, not from a flag of its own.
  EXPECT_EQ(lastParams(simulator, "LeInteiro"), "NomeInteiro=\"EstadoGeralECF\"");

  REGTEMPO t{};
  // Success is 1 here, where the opening and the sales answer 0. The record starts zeroed, so the
  // values checked below come from the driver.
  ASSERT_EQ(send(DrvFISCAL_LeDataHora, param(&t)), 1);
  EXPECT_EQ(t.date.year, 2026);
  EXPECT_EQ(t.date.month, 12);
  EXPECT_EQ(t.date.day, 17);
  EXPECT_EQ(t.time.hour, 10);
  EXPECT_EQ(t.time.minute, 20);
  EXPECT_EQ(t.time.second, 30);

  // Open and read: the sensor's flag as it is (no inverted signal here).
  simulator.setInteger("SensorGaveta", 1);
  // Argument 0 opens the drawer and then reads the sensor; argument 1 only reads it.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(lastParams(simulator, "AbreGaveta"), "TempoAcionamentoGaveta=100");
  EXPECT_EQ(lastParams(simulator, "LeIndicador"), "NomeIndicador=\"SensorGaveta\"");
  // The opening above is already counted, so the read-only call is judged against this number and
  // not against zero.
  const std::size_t opened = runCount("AbreGaveta");
  simulator.setInteger("SensorGaveta", 0);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
  EXPECT_EQ(runCount("AbreGaveta"), opened) << "read only";
}

class InvertedDrawerTest : public ElginTest {
 protected:
  // This text replaces the base fixture's, so a class that needs the drawer has to state Gaveta=1
  // itself.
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
  // With no settings at all there is no Gaveta=1, which leaves the driver without a drawer.
  std::string moreSettings() const override { return ""; }
};

TEST_F(NoDrawerTest, WithoutADrawerTheAnswerIsFailure) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), DRVRET_ERRO);
  // The refusal comes before any opening command is sent.
  EXPECT_EQ(runCount("AbreGaveta"), 0u);
}

// Lines fed after a pending text print with the next block.
TEST_F(MessagesTest, FedLinesFollowThePendingLine) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  // Without IMP_FIMLINHA the text stays pending, so the feed has to end this line before adding
  // its own.
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("A"), 0), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  // The feed of 2 ends "A" and adds two lines of one blank each. All of it leaves in a single
  // block, with line ends sent as a backslash and an n.
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"A\\n \\n \\n\"");
}

}  // namespace
}  // namespace elgindrv

namespace elgindrv {
namespace {

// Unlike lastParams, this takes the newest request whatever its name, so it also proves that
// nothing was sent after it. The log must not be empty. A request without parameters ends in the
// joining blank.
std::string lastRequest(const sim::Simulator& s) {
  const sim::Request& r = s.requests().back();
  return r.name + " " + r.params;
}

// The memory reading by dates or by reductions, as the printer gets it.
TEST_F(MessagesTest, TheMemoryReadingByDatesOrReductions) {
  struct Row {
    const char* from;
    const char* to;
    std::string params;
  };
  // Eight digits serve for both kinds: 20260101 goes out as a date, 00000012 as reduction 12. A
  // missing last reduction becomes 9999 and a missing first one becomes 1.
  const Row rows[] = {
      {"20260101", "20261217",
       "DataInicial=#01/01/2026# DataFinal=#17/12/2026# LeituraSimplificada=Y"},
      {"00000012", nullptr, "ReducaoInicial=12 ReducaoFinal=9999 LeituraSimplificada=Y"},
      {"00000012", "00000020", "ReducaoInicial=12 ReducaoFinal=20 LeituraSimplificada=Y"},
      {nullptr, "00000020", "ReducaoInicial=1 ReducaoFinal=20 LeituraSimplificada=Y"},
  };
  ASSERT_EQ(abre(), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    ASSERT_EQ(send(DrvFISCAL_LeituraMF, param(row.from), param(row.to)), 0) << errorText();
    EXPECT_EQ(lastParams(simulator, "EmiteLeituraMF"), row.params);
  }
  ASSERT_EQ(send(DrvFISCAL_LeituraMF), 0);
  const std::string widest = lastParams(simulator, "EmiteLeituraMF");
  // With no bounds the reading goes by dates from 2004. Only the start of the string is compared,
  // so the final date is left unchecked.
  EXPECT_EQ(widest.rfind("DataInicial=#01/01/2004# DataFinal=#", 0), 0u) << widest;
}

// Each register the host asks for, and the printer's register it reads.
TEST_F(MessagesTest, RegistersReadTheirNamedValues) {
  struct Row {
    std::int32_t tipo;
    char code;
    std::string request;
  };
  const Row rows[] = {
      {TIPOREG_GT, 0, "LeMoeda NomeDadoMonetario=\"GT\""},
      {TIPOREG_COO, 0, "LeInteiro NomeInteiro=\"COO\""},
      {TIPOREG_DOCUMENTO, 0, "LeInteiro NomeInteiro=\"COO\""},
      {TIPOREG_COOINICIAL, 0, "LeInteiro NomeInteiro=\"COOInicioDia\""},
      {TIPOREG_CANCELAMENTOS, 0, "LeMoeda NomeDadoMonetario=\"TotalDiaCancelamentosICMS\""},
      {TIPOREG_DESCONTOS, 0, "LeMoeda NomeDadoMonetario=\"TotalDiaDescontos\""},
      {TIPOREG_TOTALALIQUOTA, '2', "LeMoeda NomeDadoMonetario=\"TotalDiaValorAliquota[1]\""},
      {TIPOREG_IMPOSTOALIQUOTA, '1', "LeMoeda NomeDadoMonetario=\"TotalDiaImpostoAliquota[0]\""},
      {TIPOREG_TOTALALIQUOTA, 'F',
       "LeMoeda NomeDadoMonetario=\"TotalDiaSubstituicaoTributariaICMS\""},
      {TIPOREG_IMPOSTOALIQUOTA, 'I', "LeMoeda NomeDadoMonetario=\"TotalDiaIsencaoICMS\""},
      {TIPOREG_TOTALALIQUOTA, 'N', "LeMoeda NomeDadoMonetario=\"TotalDiaNaoTributadoICMS\""},
      {TIPOREG_TOTALDOC, 0, "LeMoeda NomeDadoMonetario=\"TotalDocLiquido\""},
      {TIPOREG_CRZ, 0, "LeInteiro NomeInteiro=\"CRZ\""},
      {TIPOREG_GTINICIAL, 0, "LeMoeda NomeDadoMonetario=\"GTInicial\""},
      {TIPOREG_NUMECF, 0, "LeInteiro NomeInteiro=\"ECF\""},
      {TIPOREG_NUMSERIE, 0, "LeTexto NomeTexto=\"NumeroSerieECF\""},
  };
  ASSERT_EQ(abre(), 0);
  simulator.setInteger("COO", 321);
  simulator.setInteger("COOInicioDia", 300);
  simulator.setInteger("CRZ", 12);
  simulator.setInteger("ECF", 7);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    // The buffer works both ways: its first character carries the rate code in, and a text
    // register such as the serial number comes back in it.
    char text[32] = {row.code};
    // Starts at a value no expected result has, so a register left unwritten would show.
    double value = -1;
    FISCAL_REGISTRADOR reg{row.tipo, &value, text};
    ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
    EXPECT_EQ(lastRequest(simulator), row.request);
    if (row.tipo == TIPOREG_COO) {
      EXPECT_DOUBLE_EQ(value, 321);
    }
    if (row.tipo == TIPOREG_NUMSERIE) {
      EXPECT_STREQ(text, "EL0123456789");
    }
  }
  // Answered without the printer.
  const std::size_t before = simulator.requests().size();
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COLUNAS), 48);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_ITENS), 0);
  // An unknown register reads as zero and is not an error.
  EXPECT_DOUBLE_EQ(readRegister(99), 0);
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(MessagesTest, DaylightSavingAndChequeSteps) {
  ASSERT_EQ(abre(), 0);
  // The argument picks the step: 0 asks about the day, 1 reads the printer's flag (2 when on, 3
  // when off), 2 sends the adjustment, and 3 is refused.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1) << "the day is closed";
  simulator.setInteger("HorarioVerao", 1);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  EXPECT_EQ(lastRequest(simulator), "LeIndicador NomeIndicador=\"HorarioVerao\"");
  simulator.setInteger("HorarioVerao", 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_EQ(lastRequest(simulator), "AcertaHorarioVerao ");
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 3), DRVRET_ERRO);
  // Cheque printing in use: print at once.
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque), DRVRET_NAOPRONTO);
}

// Models 0, 2 and 3 place the cheque's fields by horizontal positions and
// by vertical ones counted up from the base (byte 18), in tenths.
TEST_F(MessagesTest, AChequeGoesOutWithItsPositionsInOneTry) {
  ASSERT_EQ(abre(), 0);
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 1;
  cheque.Valor = 123.45;
  std::strcpy(cheque.Favorecido, "JOAO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  const std::uint8_t layout[24] = {2, 50, 5, 10, 7, 3, 9, 4, 16, 20, 0, 30, 0, 36, 0, 50, 0, 0, 14};
  // Copies all 24 bytes, so the record's Layout must hold at least that many; the entries not
  // listed are zero.
  std::memcpy(cheque.Layout, layout, sizeof layout);
  // A cheque whose answer is lost is not sent again: one try only.
  simulator.inject({sim::FaultKind::kReplyLost, "ImprimeCheque"});
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), DRVRET_ERRO);
  // Exactly one request more: the printer may have printed before its answer was lost, and a
  // repeat could print a second cheque.
  EXPECT_EQ(simulator.requests().size(), before + 1);
  // Without the fault the same record goes through, which shows that the failed try left it
  // usable.
  simulator.clearFaults();
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  // The bank number set above is not among the parameters.
  EXPECT_EQ(lastParams(simulator, "ImprimeCheque"),
            "Cidade=\"SAO PAULO\" Data=#17/12/2026# Favorecido=\"JOAO\" Valor=123,45 "
            "HPosAno=500 HPosDia=300 HPosMes=360 HPosExtensoLinha1=100 VPosExtensoLinha1=90 "
            "HPosExtensoLinha2=30 VPosExtensoLinha2=70 HPosFavorecido=40 VPosFavorecido=50 "
            "HPosValor=500 VPosValor=120 HPosCidade=200 VPosCidade=0");
}

class NoChequeTest : public ElginTest {
 protected:
  std::string moreSettings() const override { return "Gaveta=1\r\nCheque=0\r\n"; }
};

TEST_F(NoChequeTest, WithoutChequesThereIsNothingToPrepareOrPrint) {
  ASSERT_EQ(abre(), 0);
  // The answer tells the host which case it has: a time-out without cheque printing, not ready
  // when it is in use.
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque), DRVRET_TIMEOUT);
  FISCAL_CHEQUE cheque{};
  const std::size_t before = simulator.requests().size();
  // Printing is accepted with 0 although nothing is sent, so the host cannot tell from this answer
  // that no cheque came out.
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0);
  EXPECT_EQ(simulator.requests().size(), before);
}

class ReductionDueTest : public ElginTest {
 protected:
  // Static because it runs while the base class is still being constructed, before this object's
  // own part exists.
  static sim::Options due() {
    sim::Options o;
    o.dayOpen = true;
    o.reductionDue = true;
    return o;
  }
  ReductionDueTest() : ElginTest(due()) {}
};

TEST_F(ReductionDueTest, TheDayStateSaysAReductionIsDue) {
  ASSERT_EQ(abre(), 0);
  // The day is open as well, but the due reduction decides the answer.
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0) << "the day is open";
}

}  // namespace
}  // namespace elgindrv
