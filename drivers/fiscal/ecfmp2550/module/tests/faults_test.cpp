// Faults of the printer and of the host's records: each one mended here has
// a case that fails without the mend.
#include <cstring>

#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

// Makes the printer fail at a chosen point, or hands the driver records it must refuse, and
// compares the driver's answer with what the printer registered. A fault is injected for a command
// number before the message that will meet it; the simulator's journal then shows a sale lost or
// doubled even where the driver answers success. The tests start with the driver open, the day
// open and three modalities bound, which the payment cases rely on. Two parameterised tests repeat
// one scenario, over quiet exchanges and over item fields that do not fit.
class FaultsTest : public OpenDayTest {
 protected:
  // The base SetUp runs first, since abre() needs what it prepares. A failed ASSERT_ here makes
  // googletest skip the test body.
  void SetUp() override {
    OpenDayTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
    // Host modalities 1 to 3 on the printer's payments of the same position.
    const char* names[] = {"Dinheiro", "Cartao", "Cheque"};
    // Modalities count from 1 and the array from 0, so modality 2 gets names[1], Cartao.
    for (std::uint16_t m = 1; m <= 3; ++m) {
      FISCAL_NOMEPAGAMENTO n{m, 0, {}};
      std::strcpy(n.Nome, names[m - 1]);
      ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&n)), 1);
    }
  }
};

// A refused payment leaves the coupon open and nothing paid on register 01;
// the retry goes on after the payment the printer took.
TEST_F(FaultsTest, RefusedPaymentIsNeverPaidInCash) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem rice("ARROZ", "789", 2, 5.50, '1');
  ASSERT_EQ(sell(rice), 0);
  HostSale sale(11.00, 0, {{1, 0, "", 4.00}, {2, 0, "", 7.00}});
  // Refuses the second payment command, once, with error 20: the 4.00 in cash goes through and the
  // 7.00 on the card does not.
  simulator.inject({sim::FaultKind::kRefused, 72, 2, 1, 20});
  EXPECT_EQ(close(sale), -1);
  EXPECT_EQ(errorText(), "Erro Bematech 020: Forma de pagamento não programada");
  EXPECT_TRUE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("PAGTO"), 1u) << journal();
  // The 7.00 must not turn up on register 1, as it would if the driver filled the rest of the
  // total after the refusal.
  EXPECT_EQ(simulator.journalCount("PAGTO 1 700"), 0u);

  // The same sale is sent again whole. The driver has to remember that the total and the 4.00 were
  // accepted and send just the 7.00, so the counts below stay at one.
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("PAGTO 1 400"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 2 700"), 1u);
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

TEST_F(FaultsTest, PaymentsShortOfTheTotalAreFilledOnRegister01) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem rice("ARROZ", "789", 2, 5.50, '1');
  ASSERT_EQ(sell(rice), 0);
  HostSale sale(11.00, 0, {{2, 0, "", 6.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("PAGTO 2 600"), 1u) << journal();
  // The coupon comes to 11.00 and 6.00 was paid on register 2, so the missing 5.00 goes to
  // register 1.
  EXPECT_EQ(simulator.journalCount("PAGTO 1 500"), 1u);
}

TEST_F(FaultsTest, SubtotalOffByACentIsASyncError) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem rice("ARROZ", "789", 2, 5.50, '1');
  ASSERT_EQ(sell(rice), 0);
  // The host says 10.99 where the printer has 2 x 5.50 = 11.00. The difference must be caught
  // before the closing starts, hence no TOTALIZA in the journal.
  HostSale sale(10.99, 0, {{1, 0, "", 10.99}});
  EXPECT_EQ(close(sale), -1);
  EXPECT_EQ(errorText(), "Erro Bematech 301: Falha de Sincronismo");
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 0u);
}

// A document command whose exchange went quiet is confirmed from the
// printer before anything is sent again: never run twice, never lost.
struct QuietCase {
  const char* name;
  sim::FaultKind kind;
  unsigned command;
};

class QuietTest : public FaultsTest, public ::testing::WithParamInterface<QuietCase> {};

// Sells and closes a whole coupon with one fault on the way, and expects success at each step. The
// journal counts would show a command run twice as well as one that was lost.
TEST_P(QuietTest, RunsOnce) {
  const QuietCase& c = GetParam();
  simulator.inject({c.kind, static_cast<int>(c.command)});
  HostItem rice("ARROZ", "789", 2, 5.50, '1');
  HostSale sale(11.00, 0, {{1, 0, "", 5.00}, {2, 0, "", 6.00}}, {"VOLTE"});
  ASSERT_EQ(openCoupon(), 0) << errorText();
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("ABRE"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("ITEM"), 1u);
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 2u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  // The sale has two payments, so command 72 properly runs twice; the other commands in the list
  // run once.
  EXPECT_EQ(simulator.timesRun(c.command), c.command == 72 ? 2u : 1u);
}

// By the case names, command 0 opens the coupon, 63 sells the item, 32 starts the closing, 72 pays
// and 34 prints the footer. The name function must give distinct names made of letters, digits and
// underscores, or googletest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Commands, QuietTest,
    ::testing::Values(QuietCase{"open_ack_lost", sim::FaultKind::kAckLost, 0},
                      QuietCase{"open_answer_lost", sim::FaultKind::kAnswerLost, 0},
                      QuietCase{"item_ack_lost", sim::FaultKind::kAckLost, 63},
                      QuietCase{"item_answer_lost", sim::FaultKind::kAnswerLost, 63},
                      QuietCase{"item_status_lost", sim::FaultKind::kStatusLost, 63},
                      QuietCase{"closing_answer_lost", sim::FaultKind::kAnswerLost, 32},
                      QuietCase{"payment_ack_lost", sim::FaultKind::kAckLost, 72},
                      QuietCase{"payment_answer_lost", sim::FaultKind::kAnswerLost, 72},
                      QuietCase{"footer_answer_lost", sim::FaultKind::kAnswerLost, 34}),
    [](const auto& info) { return std::string(info.param.name); });

// Item fields are fixed width: one that does not fit is refused before any
// byte goes to the printer.
struct ItemCase {
  const char* name;
  const char* unit;
  const char* code;
  double quantity;
  double price;
};

class ItemFieldTest : public FaultsTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemFieldTest, RefusedBeforeAnyIo) {
  const ItemCase& c = GetParam();
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ITEM", c.code, c.quantity, c.price, '1');
  item.unit = c.unit;
  item.bind();
  // Counted after the coupon is open, so that its own requests are left out and one more request
  // can come from the item alone.
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(sell(item), -12);
  EXPECT_EQ(simulator.requests().size(), before);
  // Read after the request counts are compared, so that a request made by this reading could not
  // upset them.
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
}

// Each case breaks one field. Quantity has 7 digits with 3 decimals, so 9999.999 is the most it
// holds and 10000 needs an eighth digit; price has 9 digits and ends at 999999.999. The unit has 2
// characters, the code 13 digits before its NUL, and a negative quantity has no place for its
// sign.
INSTANTIATE_TEST_SUITE_P(Fields, ItemFieldTest,
                         ::testing::Values(ItemCase{"unit_of_three", "CXA", "1", 1, 1},
                                           ItemCase{"quantity_10000", "UN", "1", 10000, 1},
                                           ItemCase{"code_of_14_digits", "UN", "12345678901234", 1,
                                                    1},
                                           ItemCase{"price_of_a_million", "UN", "1", 1, 1000000},
                                           ItemCase{"negative_quantity", "UN", "1", -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultsTest, ItemRefusedByThePrinterIsNotCounted) {
  ASSERT_EQ(openCoupon(), 0);
  // Rate 9 fits its field, so unlike the cases above the item does reach the printer. The answer
  // is then -1 with the printer's own error, not -12.
  HostItem rice("ARROZ", "789", 1, 5.50, '9');  // rate 9 not programmed
  EXPECT_EQ(sell(rice), -1);
  EXPECT_EQ(errorText(), "Erro Bematech 014: Alíquota não programada");
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
}

TEST_F(FaultsTest, NonBcdTotalIsAFailureNotAnAmount) {
  // The fault strikes once: the first Estado must fail instead of reading a state out of bad
  // digits, and the second reads normally.
  simulator.inject({sim::FaultKind::kNonBcd, 35});
  EXPECT_EQ(send(DrvFISCAL_Estado), -1);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

TEST_F(FaultsTest, ReadingXFailureIsAnswered) {
  simulator.inject({sim::FaultKind::kRefused, 6, 1, 1, 10});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), -1);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 0u);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  // No fault is pending here; low paper by itself makes this call answer -1.
  simulator.setPaperLow(true);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), -1);
}

TEST_F(FaultsTest, ErrorTexts) {
  simulator.inject({sim::FaultKind::kRefused, 0, 1, 1, 47});
  EXPECT_EQ(openCoupon(), -1);
  EXPECT_EQ(errorText(), "Erro Bematech 047: Mfd lotada");
  // A code without a text of its own keeps its number in the message and reads Indeterminado.
  simulator.inject({sim::FaultKind::kRefused, 0, 1, 1, 250});
  EXPECT_EQ(openCoupon(), -1);
  EXPECT_EQ(errorText(), "Erro Bematech 250: Indeterminado");
  // The silence lasts for three sends, as many as the driver makes for a frame, so no retry can
  // rescue the command.
  simulator.inject({sim::FaultKind::kSilence, 0, 1, 3});
  EXPECT_EQ(openCoupon(), -1);
  EXPECT_EQ(errorText(), "Erro Bematech FF/00: Falha de Comunicação com a Impressora");
}

TEST_F(FaultsTest, NamesAndModalities) {
  struct Case {
    std::int32_t modality, subtype;
    unsigned expected;
  };
  // Cartao bound to (3, 1) only: (3, 2) finds no name at another position
  // than 2, which is above 1, so it takes position 2 as well; (4, 0) has
  // nothing bound and takes ModPadrao.
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 1);
  // The name is in lower case on purpose: it must still match the printer's Cartao at position 2.
  FISCAL_NOMEPAGAMENTO card{3, 1, "cartao"};
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&card)), 1);
  FISCAL_NOMEPAGAMENTO cash{3, 9, "Dinheiro"};
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&cash)), 1);
  const Case cases[] = {{3, 1, 2}, {3, 2, 2}, {3, 9, 1}, {4, 0, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(openCoupon(), 0);
    HostItem soap("SABAO", "55", 1, 3.00, 'F');
    ASSERT_EQ(sell(soap), 0);
    HostSale sale(3.00, 0, {{c.modality, c.subtype, "", 3.00}});
    ASSERT_EQ(close(sale), 0) << errorText();
    // The closed coupon's own entry comes last in the journal, so its single payment is the one
    // before it.
    EXPECT_EQ(simulator.journal().at(simulator.journal().size() - 2),
              "PAGTO " + std::to_string(c.expected) + " 300")
        << c.modality << "/" << c.subtype;
  }
}

TEST_F(FaultsTest, LinkedReceiptOnlyAfterALinkedCoupon) {
  // No coupon has been sold, so there is nothing to link to. The call still succeeds, but the
  // printer opens a management report.
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0);
  EXPECT_EQ(simulator.journalCount("VINCULADO"), 0u);
  EXPECT_EQ(simulator.journalCount("RELATORIO"), 1u);
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
}

TEST_F(FaultsTest, ChequeWithTheBankLayout) {
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 237;
  cheque.Valor = 123.45;
  std::strcpy(cheque.Favorecido, "MERCADO KORVANIX");
  std::strcpy(cheque.Cidade, "CURITIBA");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  std::strcpy(cheque.MoedaSingular, "Real");
  std::strcpy(cheque.MoedaPlural, "Reais");
  // The host repeats this message while it gets -3 and goes on at 0. The currency names are sent
  // on the first call, even with no cheque in place.
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), -3);  // no cheque yet
  EXPECT_EQ(simulator.journalCount("MOEDA Real"), 1u);
  EXPECT_EQ(simulator.journalCount("MOEDAS Reais"), 1u);
  simulator.insertCheque(true);
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), -3);  // printing
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), 0);
  EXPECT_EQ(simulator.journalCount("MOEDA Real"), 1u) << "sent once a load";
  EXPECT_EQ(simulator.journalCount("CHEQUE"), 1u);
  const std::string p = simulator.lastCheque();
  // Amount 14, payee 45, city 27, date 8 and layout 14 make 108 bytes, so the date starts at 86
  // and the layout at 94.
  ASSERT_EQ(p.size(), 14u + 45 + 27 + 8 + 14);
  EXPECT_EQ(p.substr(0, 14), "00000000012345");
  EXPECT_EQ(p.substr(14, 16), "MERCADO KORVANIX");
  EXPECT_EQ(p.substr(86, 8), "17122026");
  // Bank 237 (stored 32 01 01 04 12 32 36 47 02 06 09 0B 0E): the first
  // eight bytes scaled by 68/75 and held in 1..64, worked by hand.
  const std::uint8_t bank237[13] = {0x2D, 0x01, 0x01, 0x03, 0x10, 0x2D, 0x30,
                                    0x40, 0x02, 0x06, 0x09, 0x0B, 0x0E};
  EXPECT_EQ(p.substr(94, 13), std::string(reinterpret_cast<const char*>(bank237), 13));
  // The layout field has 14 bytes, and a space fills the one after the 13 checked above.
  EXPECT_EQ(p.back(), ' ');
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0);
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);

  // A bank without a record of its own: the default layout (stored 33 04
  // 01 05 06 3C 41 51 01 06 08 0B 0E).
  cheque.Banco = 999;
  simulator.insertCheque(true);
  // With the cheque already in place, the first call starts the printing, so the data can be
  // examined although the answer is still -3.
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), -3);  // printing
  // The upper limit shows here: stored 51 is 81, which scales to 73.4 and is held at 64, or 40.
  const std::uint8_t fallback[13] = {0x2E, 0x03, 0x01, 0x04, 0x05, 0x36, 0x3A,
                                     0x40, 0x01, 0x06, 0x08, 0x0B, 0x0E};
  const std::string q = simulator.lastCheque();
  ASSERT_EQ(q.size(), p.size());
  EXPECT_EQ(q.substr(94, 13), std::string(reinterpret_cast<const char*>(fallback), 13));
}

}  // namespace
}  // namespace mp2550drv
