// A day with the host's event callback: every event checked against what
// the printer's journal and registers hold.
#include <cmath>
#include <cstring>

#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

// Collects the events the driver reports through a plain function callback and checks their raw
// bytes against the simulated printer. The callback appends copies to a global list in order of
// arrival; helpers then filter that list by type and read numbers or text at fixed byte offsets.
// One scenario goes from installing the callback to the reduction, so the event counts build up
// from step to step. The offsets are part of the host's binary layout and change only together
// with it.
std::vector<FISCAL_EVENTO> g_dayEvents;
// The callback receives only the event and no context pointer, which is why the list is global. It
// stores a copy, so the checks do not depend on the driver's pointer after the call returns.
void KX_STDCALL keepDayEvent(const FISCAL_EVENTO* event) { g_dayEvents.push_back(*event); }

class EventsTest : public DataregisTest {
 protected:
  // Returns copies in order of arrival, so an index such as items[2] means the third event of that
  // type.
  std::vector<FISCAL_EVENTO> ofType(std::int32_t tipo) const {
    std::vector<FISCAL_EVENTO> out;
    for (const auto& e : g_dayEvents) {
      if (intAt(e, 0) == tipo) out.push_back(e);
    }
    return out;
  }
  // Copies the bytes because the offsets used, such as 35 and 83, are not aligned for a double and
  // must not be read through a cast pointer.
  static double valueAt(const FISCAL_EVENTO& e, std::size_t at) {
    double v = 0;
    std::memcpy(&v, e.Bytes + at, sizeof v);
    return v;
  }
  static std::int32_t intAt(const FISCAL_EVENTO& e, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, e.Bytes + at, sizeof v);
    return v;
  }
  // Stops at the first zero byte or after n bytes, so a field filled to its full width needs no
  // terminator.
  static std::string textAt(const FISCAL_EVENTO& e, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(e.Bytes + at),
                       strnlen(reinterpret_cast<const char*>(e.Bytes + at), n));
  }
};

TEST_F(EventsTest, EveryEventAgreesWithThePrinter) {
  ASSERT_EQ(abre(), 0) << errorText();
  // The global list could hold events from an earlier run, so it is emptied before the callback is
  // installed. Installing it reports the printer's identification at once, and opening the day
  // reports it a second time.
  g_dayEvents.clear();
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepDayEvent)),
            OPCAO_EVENTOS);
  ASSERT_EQ(g_dayEvents.size(), 1u);
  EXPECT_EQ(intAt(g_dayEvents[0], 0), EVENTO_IDENTIFICACAO_DIA);
  EXPECT_EQ(textAt(g_dayEvents[0], 4, 7), "ECF-IF");
  EXPECT_EQ(textAt(g_dayEvents[0], 12, 21), "DATAREGIS");
  EXPECT_EQ(textAt(g_dayEvents[0], 33, 21), "375-EP");
  EXPECT_EQ(textAt(g_dayEvents[0], 54, 21), "DR37512");
  EXPECT_EQ(textAt(g_dayEvents[0], 82, 4), "DT3");
  EXPECT_EQ(textAt(g_dayEvents[0], 86, 11), "2.05");

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(ofType(EVENTO_IDENTIFICACAO_DIA).size(), 2u);
  ASSERT_EQ(ofType(EVENTO_ABERTURA_DIA).size(), 1u);
  EXPECT_EQ(ofType(EVENTO_DOCUMENTO).size(), 1u) << "the opening reading X";

  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "123", 2, 10.00, '1')), 0);
  const HostItem beans("FEIJAO", "456", 1, 8.50, 'F', 0.50);
  ASSERT_EQ(sell(beans), 0);
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&beans.record)), 0) << errorText();
  const HostSale sale(19.00, 1.00, {{1, 0, "DINHEIRO", 15.00}, {2, 0, "CHEQUE", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();

  ASSERT_EQ(ofType(EVENTO_CUPOM_ABERTO).size(), 1u);
  const auto items = ofType(EVENTO_ITEM);
  // Two sales and one cancellation make three item events, though the printer's journal counts
  // only two items sold. The cancellation arrives as an item event with the number at offset 118
  // set to 1.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(simulator.count(Kind::kItem), 2u);
  EXPECT_EQ(simulator.count(Kind::kItemCancelled), 1u);
  EXPECT_DOUBLE_EQ(valueAt(items[0], 106), 20.00);
  EXPECT_EQ(static_cast<char>(items[0].Bytes[114]), 'T');
  EXPECT_EQ(intAt(items[0], 118), 0);
  EXPECT_DOUBLE_EQ(valueAt(items[1], 90), 8.00) << "the unit price after its discount";
  EXPECT_EQ(intAt(items[2], 118), 1) << "the cancellation";
  // The first payment went with the subtotal discount ('c'): only the
  // plain one ('D') has its Tipo 9.
  const auto payments = ofType(EVENTO_PAGAMENTO);
  ASSERT_EQ(simulator.count(Kind::kPayment), 2u);
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(textAt(payments[0], 19, 15), "CHEQUE");
  EXPECT_DOUBLE_EQ(valueAt(payments[0], 35), 4.00);
  const auto closed = ofType(EVENTO_CUPOM_FECHADO);
  ASSERT_EQ(closed.size(), 1u);
  // The event carries the total before the discount, 2 x 10.00 with the beans cancelled, and the
  // 1.00 discount apart from it.
  EXPECT_DOUBLE_EQ(valueAt(closed[0], 75), 20.00);
  EXPECT_DOUBLE_EQ(valueAt(closed[0], 83), 1.00);
  EXPECT_EQ(intAt(closed[0], 8), simulator.value("COO"));

  double cancelled = 0;
  EXPECT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), DRVRET_BLOQUEADO)
      << "no last-item cancellation while events are taken";

  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  const auto reduction = ofType(EVENTO_REDUCAOZ);
  ASSERT_EQ(reduction.size(), 1u);
  // Gross sales include the cancelled beans: 20.00 + 8.00 = 28.00.
  EXPECT_DOUBLE_EQ(valueAt(reduction[0], 27), 28.00) << "the day's gross sales";
  const auto totals = ofType(EVENTO_TOTAL_DIA);
  ASSERT_FALSE(totals.empty());
  // A taxed register: its index (the first, 0) in the word at 9, no rate
  // there, the byte at 11 empty.
  EXPECT_EQ(static_cast<char>(totals[0].Bytes[8]), 'T');
  // Joins two bytes, low byte first, into the 16-bit index; the shift binds tighter than the OR.
  EXPECT_EQ(totals[0].Bytes[9] | totals[0].Bytes[10] << 8, 0);
  EXPECT_EQ(totals[0].Bytes[11], 0);
  EXPECT_DOUBLE_EQ(valueAt(totals[0], 12), 20.00);
  EXPECT_EQ(ofType(EVENTO_REDUCAOZ_FEITA).size(), 1u);
  EXPECT_EQ(intAt(g_dayEvents.back(), 0), EVENTO_REDUCAOZ_FEITA);
}

}  // namespace
}  // namespace dataregisdrv
