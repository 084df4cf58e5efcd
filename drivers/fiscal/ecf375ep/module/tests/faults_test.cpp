// The faults the driver mends: each test fails with the behaviour it
// replaces.
#include <cmath>
#include <limits>

#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

// Injects refusals and lost answers at chosen printer commands and checks that the driver's
// result, its events and the recorded day agree with what the printer really did. A fault names
// the command letter, the occurrence it starts at, how many times it applies and, for a refusal,
// the error letter. Occurrences count from earlier traffic, so the shared coupon helper matters:
// its item sale uses up the first 'A'. Events collect in a global list that is emptied when the
// callback is installed. The last scenarios check that bad input is refused before any frame is
// sent.
std::vector<FISCAL_EVENTO> g_events;
void KX_STDCALL keepEvent(const FISCAL_EVENTO* event) { g_events.push_back(*event); }

class FaultsTest : public DataregisTest {
 protected:
  // Must run after the driver is opened, since the option goes to it as a message. Events from
  // before this call are not in the list.
  void installEvents() {
    g_events.clear();
    ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepEvent)),
              OPCAO_EVENTOS);
  }
  // Adds the comparison result, 1 or 0, for each event kept since the callback was installed.
  std::size_t events(std::int32_t tipo) const {
    std::size_t n = 0;
    for (const auto& e : g_events) n += e.Tipo == tipo;
    return n;
  }
  // Leaves a coupon open with one item, 2 x 3.00 = 6.00. The totals and the occurrence numbers in
  // the tests that use it start from there.
  void openCoupon() {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("PAO", "1", 2, 3.00, '1')), 0) << errorText();
  }
};

// The opening command is refused once, with letter 'B'. After that neither the stored day state
// nor an event may claim an open day; the same request then succeeds and gives exactly one opening
// event.
TEST_F(FaultsTest, ADayIsRecordedOpenOnlyWhenThePrinterOpenedIt) {
  ASSERT_EQ(abre(), 0) << errorText();
  installEvents();
  simulator.inject({sim::FaultKind::kNak, 'G', 1, 1, 'B'});
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), DRVRET_ERRO);
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(events(EVENTO_ABERTURA_DIA), 0u);
  EXPECT_FALSE(simulator.dayOpen());

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat());
  EXPECT_EQ(events(EVENTO_ABERTURA_DIA), 1u);
}

// A sale whose answer is lost on every try of its frame: the printer's
// subtotal tells whether it sold, and it is never sent again when it did.
TEST_F(FaultsTest, ASaleWithoutAnswerIsSoldOnce) {
  openDay();
  openCoupon();
  // Starts at the second 'A', the milk, and loses the answer to both tries of that frame.
  simulator.inject({sim::FaultKind::kAnswerLost, 'A', 2, 2});
  EXPECT_EQ(sell(HostItem("LEITE", "2", 1, 4.00, '1')), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem, "LEITE"), 1u);
  // One run for the bread and one for the milk: the repeated frame did not sell again. The total
  // is 6.00 + 4.00 = 10.00.
  EXPECT_EQ(simulator.timesRun('A'), 2u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 2);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 10.00);
}

TEST_F(FaultsTest, ASaleTheHostSendsAgainAfterNoAnswerIsSoldOnce) {
  openDay();
  openCoupon();
  // Silent long enough that the driver cannot ask the printer either.
  simulator.inject({sim::FaultKind::kAnswerLost, 'A', 2, 4});
  const HostItem milk("LEITE", "2", 1, 4.00, '1');
  EXPECT_EQ(sell(milk), DRVRET_ERRO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1) << "not counted while unknown";
  // The host repeats the same item. The driver finds that the printer already has it and only now
  // counts it, without a second sale.
  EXPECT_EQ(sell(milk), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem, "LEITE"), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 2);
  // The coupon closes on the printer's total.
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();
  EXPECT_EQ(simulator.state(), 'O');
}

TEST_F(FaultsTest, ACancellationThePrinterRefusesIsAFailureWithoutItsEvent) {
  openDay();
  installEvents();
  openCoupon();
  // Twenty refusals outlast the driver's own retries, so the failure reaches the host. The coupon
  // must stay open in the printer, and once the faults are cleared the same request cancels it for
  // 6.00.
  simulator.inject({sim::FaultKind::kNak, 'F', 1, 20, 'v'});
  double amount = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), DRVRET_ERRO);
  EXPECT_EQ(events(EVENTO_CUPOM_FECHADO), 0u);
  EXPECT_EQ(simulator.state(), 'F');
  simulator.clearFaults();
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  EXPECT_DOUBLE_EQ(amount, 6.00);
  ASSERT_EQ(events(EVENTO_CUPOM_FECHADO), 1u);
  const std::int32_t cancelledFlag = g_events.back().Cupom.Cancelado;
  EXPECT_EQ(cancelledFlag, 1);
}

TEST_F(FaultsTest, ACloseSentAgainResumesAfterThePaymentsThePrinterTook) {
  openDay();
  openCoupon();
  ASSERT_EQ(sell(HostItem("LEITE", "2", 1, 4.00, '1')), 0);
  // With no discount both payments go out as 'D', so the second one refused is the cheque. The
  // first close leaves the 4.00 paid, and the repeated close sends only the missing 6.00.
  simulator.inject({sim::FaultKind::kNak, 'D', 2, 1, 'n'});
  const HostSale sale(10.00, 0, {{1, 0, "DINHEIRO", 4.00}, {2, 0, "CHEQUE", 6.00}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_EQ(simulator.count(Kind::kPayment), 1u);
  EXPECT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u) << "the first payment is not paid twice";
  EXPECT_EQ(simulator.state(), 'O');
}

TEST_F(FaultsTest, AChequeThePrinterRefusesIsAFailure) {
  openDay();
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 5.00;
  cheque.Layout[19] = 160;
  ASSERT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), DRVRET_NAOPRONTO);
  simulator.inject({sim::FaultKind::kNak, 'U', 2, 1, 'i'});
  // No cheque is passed here: the driver prints the one prepared before. A refusal of the second
  // 'U' must come back as an error, with no cheque document in the journal.
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque), DRVRET_ERRO);
  EXPECT_EQ(simulator.count(Kind::kDocument, "CHEQUE"), 0u);
}

TEST_F(FaultsTest, AChequeLayoutOutsideTwoDigitsIsRefusedBeforeAnythingIsSent) {
  openDay();
  FISCAL_CHEQUE cheque{};
  cheque.Valor = 5.00;
  cheque.Layout[1] = 250;  // (168 + 250) / 2.12: column 197
  const std::size_t framesBefore = simulator.received().size();
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.received().size(), framesBefore);
  // The refused preparation leaves nothing behind, so the print request answers 0 without sending
  // a frame.
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque), 0) << "nothing prepared";
  EXPECT_EQ(simulator.received().size(), framesBefore);
}

TEST_F(FaultsTest, NumbersThatDoNotFitTheirFieldsAreRefusedBeforeAnythingIsSent) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  // Not a number, negative, and too large for the price field. NaN makes every ordered comparison
  // false, so a check that only looks for values below or above the limits would let it through.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), -1.0, 1e12};
  for (const double price : bad) {
    const std::size_t framesBefore = simulator.received().size();
    EXPECT_EQ(sell(HostItem("X", "1", 1, price, '1')), DRVRET_PARAMETRO) << price;
    EXPECT_EQ(simulator.received().size(), framesBefore) << price;
  }
  // 1.9996 kg is 2.000 kg, not 1.000.
  ASSERT_EQ(sell(HostItem("QUEIJO", "3", 1.9996, 10.00, '1')), 0);
  // The quantity field has six digits in thousandths: 1.9996 x 1000 is 1999.6 and rounds to 2000,
  // where cutting off would give 001999. The check reads the last frame received, so the sale must
  // be the final thing sent.
  EXPECT_EQ(simulator.received().back().data.substr(38, 6), "002000");
}

}  // namespace
}  // namespace dataregisdrv
