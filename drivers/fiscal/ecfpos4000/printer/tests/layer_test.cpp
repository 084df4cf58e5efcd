// The command layer's routines against the simulated printer.
#include <cmath>
#include <ostream>

#include "layer_fixture.h"

namespace pos4000test {
namespace {

namespace ecf = kx::ecfpos4000;
using sim::Fault;
using sim::FaultKind;

// ---- header, model and stations ----

TEST_F(LayerTest, TheHeaderSetsTheSpacingAndPrintsTheCliche) {
  settings.espacejamento = 11;
  EXPECT_EQ(layer.printHeader(), ExecResult::kDone);
  EXPECT_EQ(simulator.lineSpacing(), 11);
  EXPECT_TRUE(wasPrinted("CLICHE"));
}

TEST_F(LayerTest, WithoutClicheOrSpacingTheHeaderSendsNothing) {
  settings.imprimeCliche = false;
  EXPECT_EQ(layer.printHeader(), ExecResult::kDone);
  EXPECT_TRUE(simulator.received().empty());
}

TEST_F(LayerTest, AThreeStationPrinterCanPrintChequesWhenTheSettingAllows) {
  EXPECT_TRUE(layer.isThreeStation());
  EXPECT_EQ(layer.model(), 3);
  EXPECT_TRUE(layer.canPrintCheque());
  settings.imprimeCheque = false;
  EXPECT_FALSE(layer.canPrintCheque());
  // The model is read once.
  EXPECT_EQ(simulator.received().size(), 1u);
}

TEST_F(LayerTest, SelectingTheReceiptStationReleasesAnInsertedDocument) {
  ASSERT_EQ(layer.run(ecf::selectStationRequest('6')), ExecResult::kDone);
  simulator.insertDocument(true);
  EXPECT_EQ(layer.selectReceiptStation(), ExecResult::kDone);
  EXPECT_FALSE(simulator.documentInserted());
  EXPECT_EQ(simulator.station(), '2');
}

class OneStationLayerTest : public LayerTest {
 protected:
  OneStationLayerTest() : LayerTest(sim::Options{.model = 1}) {}
};

TEST_F(OneStationLayerTest, HasNoStationsToSelectAndNoCheques) {
  EXPECT_FALSE(layer.isThreeStation());
  EXPECT_FALSE(layer.canPrintCheque());
  EXPECT_EQ(layer.selectReceiptStation(), ExecResult::kDone);
  EXPECT_EQ(simulator.received().size(), 1u);  // the model only
}

TEST_F(OneStationLayerTest, TheIdentificationBlockNamesTheTwoStationModel) {
  const auto block = layer.buildIdentification();
  ASSERT_TRUE(block);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data() + 29)), "POS4000 ECF-IF/2E II");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data() + 78), 3), "IPB");
}

TEST_F(LayerTest, TheIdentificationBlockCarriesTheRecordsOfThePrinter) {
  const auto block = layer.buildIdentification();
  ASSERT_TRUE(block);
  const auto text = [&](std::size_t at) {
    return std::string(reinterpret_cast<const char*>(block->data() + at));
  };
  EXPECT_EQ(text(0), "ECF-IF");
  EXPECT_EQ(text(8), "ITAUTEC");
  EXPECT_EQ(text(29), "POS4000 ECF-IF/3E II");
  EXPECT_EQ(text(50), "IT4000000123");
  EXPECT_EQ((*block)[71] | (*block)[72] | (*block)[73] | (*block)[74], 0);
  EXPECT_EQ((*block)[75], 1);
  EXPECT_EQ((*block)[76] | ((*block)[77] << 8), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data() + 78), 3), "IPC");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data() + 82), 5), "01.00");
}

TEST_F(LayerTest, AnEndedReportIsFollowedByTheHeader) {
  ASSERT_EQ(layer.run(ecf::dotRequest(160)), ExecResult::kDone);
  EXPECT_EQ(layer.endReport(161), ExecResult::kDone);
  EXPECT_EQ(simulator.docState(), sim::kDocNone);
  ASSERT_FALSE(simulator.printed().empty());
  EXPECT_EQ(simulator.printed().back(), "CLICHE");
}

// ---- tax table ----

TEST_F(LayerTest, TaxCodesSelectTheirRegisters) {
  struct Case {
    char code;
    std::uint8_t reg;
    double percent;
  };
  const Case cases[] = {{'0', 20, 18.0}, {'1', 20, 18.0}, {'2', 21, 12.0}, {'3', 22, 7.0},
                        {'4', 0, 0.0},   {'F', 11, 0.0},  {'I', 12, 0.0},  {'X', 12, 0.0},
                        {'N', 13, 0.0},  {'Z', 0, 0.0},   {'>', 0, 0.0}};
  for (const Case& c : cases) {
    double percent = -1;
    EXPECT_EQ(layer.taxRegister(c.code, &percent), c.reg) << c.code;
    EXPECT_DOUBLE_EQ(percent, c.percent) << c.code;
  }
  // The table is read once: three rates and the answer that ends it.
  EXPECT_EQ(simulator.received().size(), 4u);
}

TEST_F(LayerTest, TheFourteenthRateIsTheLastACodeReaches) {
  ecf::TaxTable table{};
  for (std::size_t i = 0; i < 15; ++i)
    table[i] = {static_cast<std::uint8_t>(20 + i), static_cast<std::uint32_t>(100 * i)};
  double percent = 0;
  EXPECT_EQ(ecf::taxRegisterOf(table, '>', &percent), 33);
  EXPECT_DOUBLE_EQ(percent, 13.0);
}

class NoRatesLayerTest : public LayerTest {
 protected:
  NoRatesLayerTest() : LayerTest(sim::Options{.rates = {}}) {}
};

TEST_F(NoRatesLayerTest, AShortAnswerAtTheFirstIndexLeavesAnEmptyTable) {
  ASSERT_TRUE(layer.loadTaxTable());
  EXPECT_EQ(layer.ratesProgrammed(), 0u);
  EXPECT_EQ(layer.taxRegister('1'), 0);
}

class FullRatesLayerTest : public LayerTest {
 protected:
  FullRatesLayerTest()
      : LayerTest(sim::Options{.rates = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100,
                                         1200, 1300, 1400, 1500}}) {}
};

TEST_F(FullRatesLayerTest, TheTableStopsAfterFifteenRates) {
  ASSERT_TRUE(layer.loadTaxTable());
  EXPECT_EQ(layer.ratesProgrammed(), 15u);
  EXPECT_EQ(layer.taxTable()[14].percentTimes100, 1500u);
  EXPECT_EQ(simulator.received().size(), 15u);
}

TEST_F(LayerTest, ARateProgrammedIsReadAfterTheTableIsForgotten) {
  ASSERT_TRUE(layer.loadTaxTable());
  ASSERT_EQ(layer.run(ecf::programRateRequest(23, 2500)), ExecResult::kDone);
  layer.forgetTaxTable();
  ASSERT_TRUE(layer.loadTaxTable());
  EXPECT_EQ(layer.ratesProgrammed(), 4u);
  double percent = 0;
  EXPECT_EQ(layer.taxRegister('4', &percent), 23);
  EXPECT_DOUBLE_EQ(percent, 25.0);
}

// ---- payment registers ----

struct PaymentCase {
  std::int32_t modality, subtype;
  std::uint8_t reg;
  friend std::ostream& operator<<(std::ostream& out, const PaymentCase& c) {
    return out << "modality " << c.modality << " subtype " << c.subtype << " -> " << int(c.reg);
  }
};

class PaymentMapTest : public ::testing::TestWithParam<PaymentCase> {
 protected:
  std::array<std::int32_t, 30> modKx{};
  std::array<std::int32_t, 30> modEcf{};
  void SetUp() override {
    // A damaged entry, cash, cheque, card with two of its subtypes, a voucher
    // left unmapped, and modality 4 only with subtype 5.
    const std::pair<std::int32_t, std::int32_t> entries[] = {
        {-5, 7}, {0, 1}, {256, 2}, {512, 3}, {512 + 1, 4}, {512 + 7, 5}, {768, 0}, {1024 + 5, 6}};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
      modKx[i] = entries[i].first;
      modEcf[i] = entries[i].second;
    }
  }
};

TEST_P(PaymentMapTest, MapsModalityAndSubtype) {
  const PaymentCase& c = GetParam();
  EXPECT_EQ(ecf::mapPayment(c.modality, c.subtype, modKx, modEcf), c.reg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentMapTest,
    ::testing::Values(PaymentCase{0, 0, 60},  // cash: 'a', not the damaged entry
                      PaymentCase{1, 0, 61},  // cheque: 'b'
                      PaymentCase{2, 0, 62},  // card: the first card entry
                      PaymentCase{2, 1, 63},  // card subtype 1: its own entry
                      PaymentCase{2, 7, 64},  // card subtype 7
                      PaymentCase{2, 9, 62},  // an unknown subtype: the card
                      PaymentCase{3, 0, 60},  // mapped to no register: 60
                      PaymentCase{9, 0, 60},  // no entry at all: 60
                      PaymentCase{4, 5, 65},  // only an exact entry for modality 4
                      // A subtype beyond its byte must not reach another modality:
                      // 1 x 256 + 263 would read as card subtype 7.
                      PaymentCase{1, 263, 61},   //
                      PaymentCase{3, -249, 60},  // 3 x 256 - 249 would too
                      // A modality whose x 256 wraps must not become modality 4.
                      PaymentCase{0x1000004, 5, 60}, PaymentCase{-1, 0, 60}));

TEST(PaymentMapRegisters, LettersOutsideTheRegistersAreNotUsed) {
  std::array<std::int32_t, 30> modKx{};
  std::array<std::int32_t, 30> modEcf{};
  modKx[0] = 256;
  modEcf[0] = 200;  // would be register 259, which a byte holds as 3
  modKx[1] = 256;
  modEcf[1] = 2;
  EXPECT_EQ(ecf::mapPayment(1, 0, modKx, modEcf), 61);
}

// ---- host values that cannot be sent ----

TEST_F(LayerTest, AnAmountThatCannotBeWrittenSendsNothing) {
  openDay();
  ASSERT_EQ(layer.run(ecf::textRequest(141, "")), ExecResult::kDone);
  com.clearWire();
  const std::size_t blocks = simulator.received().size();
  for (double price : {std::nan(""), HUGE_VAL, 1e300, -1e13}) {
    EXPECT_EQ(layer.run(ecf::sellItemRequest({.taxRegister = 20,
                                              .code = "1",
                                              .description = "X",
                                              .quantity = 1,
                                              .unit = "UN",
                                              .unitPrice = price})),
              ExecResult::kFailed)
        << price;
    EXPECT_EQ(protocol.lastError(), ecf::kErrInvalidParameters);
  }
  EXPECT_EQ(layer.run(ecf::paymentRequest(60, std::nan(""))), ExecResult::kFailed);
  EXPECT_TRUE(com.wire().empty());
  EXPECT_EQ(simulator.received().size(), blocks);
}

// ---- values and the day ----

TEST_F(LayerTest, SalesOfTheDayShowInTheGrandTotal) {
  openDay();
  EXPECT_FALSE(layer.daySalesStarted());
  ASSERT_EQ(layer.run(ecf::textRequest(141, "")), ExecResult::kDone);
  ASSERT_EQ(layer.run(ecf::sellItemRequest({.taxRegister = 20,
                                            .code = "123",
                                            .description = "ARROZ",
                                            .quantity = 2,
                                            .unit = "UN",
                                            .unitPrice = 3.5})),
            ExecResult::kDone);
  EXPECT_TRUE(layer.daySalesStarted());
  EXPECT_DOUBLE_EQ(*layer.readValue(133, 1, true), 7.0);
  EXPECT_DOUBLE_EQ(*layer.readValue(138, std::nullopt, true), 7.0);
  EXPECT_DOUBLE_EQ(*layer.readValue(133, 3, false), 2.0);  // COO: opening, coupon
  EXPECT_DOUBLE_EQ(*layer.readValue(135, 3, false), 1.0);
  EXPECT_DOUBLE_EQ(*layer.readValue(136, 20, true), 1.26);
}

TEST_F(LayerTest, TheOpeningDateIsReadOnceAsYearMonthDay) {
  openDay();
  EXPECT_EQ(layer.readOpeningDate(), "20261217");
  const std::size_t blocks = simulator.received().size();
  EXPECT_EQ(layer.readOpeningDate(), "20261217");
  EXPECT_EQ(simulator.received().size(), blocks);
}

TEST_F(LayerTest, AReductionIsDueTwoHoursIntoTheNextDay) {
  openDay();
  EXPECT_FALSE(layer.reductionDue());
  clock.setWall({2026, 12, 18, 1, 59, 0, 0, 5});
  EXPECT_FALSE(layer.reductionDue());
  clock.setWall({2026, 12, 18, 2, 0, 0, 0, 5});
  EXPECT_TRUE(layer.reductionDue());
  ASSERT_EQ(layer.run(ecf::dotRequest(162)), ExecResult::kDone);
  EXPECT_FALSE(layer.reductionDue());
}

// ---- document and day state ----

TEST_F(LayerTest, AClosedPrinterReadsClosedAndAnOpenDayOpen) {
  EXPECT_EQ(layer.readDocState(false), TERMINAL_FECHADO);
  openDay();
  EXPECT_EQ(layer.readDocState(false), TERMINAL_ABERTO);
  ASSERT_EQ(layer.run(ecf::textRequest(141, "")), ExecResult::kDone);
  EXPECT_EQ(layer.readDocState(false), TERMINAL_VENDAEMANDAMENTO);
}

TEST_F(LayerTest, SalesOnThePrinterOpenTheDayInMemory) {
  openDay();
  ASSERT_EQ(layer.run(ecf::textRequest(141, "")), ExecResult::kDone);
  ASSERT_EQ(layer.run(ecf::sellItemRequest({.taxRegister = 11,
                                            .code = "1",
                                            .description = "X",
                                            .quantity = 1,
                                            .unit = "UN",
                                            .unitPrice = 1})),
            ExecResult::kDone);
  day.terminalOpen = false;
  EXPECT_EQ(layer.readDocState(false), TERMINAL_ABERTO);
  EXPECT_TRUE(day.terminalOpen);
}

TEST_F(LayerTest, AReportLeftOpenIsEndedWhenAskedTo) {
  openDay();
  ASSERT_EQ(layer.run(ecf::dotRequest(160)), ExecResult::kDone);
  day.pendingReport = -1;
  EXPECT_EQ(layer.readDocState(false), TERMINAL_ABERTO);
  EXPECT_EQ(simulator.docState(), sim::kDocReadingX);
  EXPECT_EQ(day.pendingReport, -1);
  EXPECT_EQ(layer.readDocState(true), TERMINAL_ABERTO);
  EXPECT_EQ(simulator.docState(), sim::kDocNone);
  EXPECT_EQ(day.pendingReport, 0);
  EXPECT_EQ(simulator.timesRun(161), 2u);
}

TEST_F(LayerTest, EachReportLeftOpenGetsItsOwnEnd) {
  struct Case {
    ecf::Request open;
    std::uint8_t end;
  };
  openDay();
  const Case cases[] = {
      {ecf::textRequest(155, "ID"), 3},
      {ecf::dotRequest(160), 161},
      {*ecf::memoryReadingRequest("01012026", "31122026"), 169},
      {ecf::dotRequest(162), 163},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(layer.run(c.open), ExecResult::kDone) << int(c.open.command);
    layer.readDocState(true);
    EXPECT_EQ(simulator.docState(), sim::kDocNone) << int(c.open.command);
    EXPECT_EQ(simulator.commandsRun().back().command, 140) << "the header follows";
    EXPECT_EQ(simulator.timesRun(c.end), c.end == 161 ? 2u : 1u);
  }
}

// ---- receipt register and linked receipt ----

TEST_F(LayerTest, WithoutTheReceiptRegisterTheSearchLeavesNone) {
  simulator.defineRegister(40, "SANGRIA");
  EXPECT_FALSE(layer.findReceiptRegister(false));
  EXPECT_EQ(layer.receiptRegister(), 0);
  EXPECT_EQ(simulator.timesRun(32), 0u);
}

TEST_F(LayerTest, CreatingTheReceiptRegisterTakesTheFirstFreeOne) {
  simulator.defineRegister(40, "SANGRIA");
  simulator.defineRegister(42, "SUPRIMENTO");
  EXPECT_TRUE(layer.findReceiptRegister(true));
  EXPECT_EQ(layer.receiptRegister(), 41);
  EXPECT_EQ(simulator.registerName(41), "RECEBIMENTO");
}

TEST_F(LayerTest, TheReceiptRegisterIsFoundWhateverItsCase) {
  simulator.defineRegister(47, "Recebimento");
  EXPECT_TRUE(layer.findReceiptRegister(true));
  EXPECT_EQ(layer.receiptRegister(), 47);
  EXPECT_EQ(simulator.timesRun(32), 0u);
}

// With every register taken there is nothing to define: register 0 must
// never be programmed.
TEST_F(LayerTest, NoFreeRegisterMeansNothingIsDefined) {
  for (unsigned r = 40; r <= 59; ++r) simulator.defineRegister(r, "OUTRO" + std::to_string(r));
  EXPECT_FALSE(layer.findReceiptRegister(true));
  EXPECT_EQ(layer.receiptRegister(), 0);
  for (const auto& block : simulator.received()) EXPECT_NE(block.command, 32);
}

TEST_F(LayerTest, TheLinkedReceiptSequenceLeavesAReceiptOpen) {
  openDay();
  simulator.defineRegister(40, "VINCULO");
  identity.operatorName = "MARIA";
  ASSERT_TRUE(layer.printLinkedReceipt());
  EXPECT_EQ(simulator.docState(), sim::kDocLinkedReceipt);
  EXPECT_TRUE(wasPrinted("L:001 Oper.:1-MARIA"));
  EXPECT_TRUE(wasPrinted("VINCULO 0,01"));
  EXPECT_TRUE(wasPrinted("PAGAMENTO pf 0,01"));
  EXPECT_EQ(simulator.value("NF40"), 1);
}

TEST_F(LayerTest, TheLinkedReceiptStopsAtTheFirstRefusal) {
  openDay();  // register 40 is not defined
  EXPECT_FALSE(layer.printLinkedReceipt());
  EXPECT_EQ(protocol.lastError(), 140);
  EXPECT_EQ(simulator.timesRun(153), 0u);
}

// ---- the identification line ----

TEST_F(LayerTest, TheIdentificationLineNamesStoreSalespersonAndOperator) {
  identity.store = 12;
  identity.operatorCode = "7";
  identity.operatorName = "MARIA DA SILVA";
  identity.supervisorName = "ANA";
  EXPECT_EQ(layer.identificationLine(false, "JOAO"), "L:012  V:JOAO Oper.:7-MARIA");
  EXPECT_EQ(layer.identificationLine(true), "L:012 Super.:1-ANA");
  identity.enabled = false;
  EXPECT_EQ(layer.identificationLine(false, "JOAO"), "");
}

}  // namespace
}  // namespace pos4000test
