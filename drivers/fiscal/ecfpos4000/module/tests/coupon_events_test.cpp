// The events of one coupon as the host's callback gets them: each names the
// coupon it belongs to by the same counter, date and time.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

// Gathers the events the driver sends during a coupon and checks them against the event that
// opened it and against what the host sent. The callback registered through DrvFISCAL_DefineOpcao
// is a plain function without context, so it copies each record into a global vector that both
// tests share. For that reason a test empties the vector before the messages whose events it wants
// to examine. One test follows a coupon from opening to close and reduces its events to comparable
// stamps, while the other sends single item messages and reads the record fields directly.
std::vector<FISCAL_EVENTO> g_couponEvents;
void KX_STDCALL keepEvent(const FISCAL_EVENTO* event) { g_couponEvents.push_back(*event); }

// The fields every coupon, item and payment event opens with, copied out of
// the packed record.
struct CouponStamp {
  std::int32_t tipo, contador, coo;
  std::uint16_t year;
  std::uint8_t month, day, hour, minute;
};

template <class Event>
CouponStamp stampOf(const Event& e) {
  // Date and time are copied whole, so their parts are read from ordinary locals.
  const REGDATA date = e.Data;
  const REGHORA time = e.Hora;
  return {e.Tipo, e.Contador, e.COO, date.year, date.month, date.day, time.hour, time.minute};
}

// Tipo decides which member of the record is read. Whatever is neither an item nor a payment is
// read as Cupom, so callers filter out other kinds first. The inner calls pass a member's own type
// and so reach the template, not this overload again.
CouponStamp stampOf(const FISCAL_EVENTO& event) {
  switch (event.Tipo) {
    case EVENTO_ITEM:
      return stampOf(event.Item);
    case EVENTO_PAGAMENTO:
      return stampOf(event.Pagamento);
    default:
      return stampOf(event.Cupom);
  }
}

class CouponEvents : public Pos4000Test {};

TEST_F(CouponEvents, EveryEventOfACouponCarriesItsCounterDateAndTime) {
  // Starting on the full hour leaves room for the 61 seconds added below: 10:00 becomes 10:01, so
  // the hour stays and the minute rises by exactly one.
  clock.setWall({2026, 12, 17, 10, 0, 0, 0, 4});
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  g_couponEvents.clear();
  // Success here is the option's own number, not 0 as for the other messages.
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepEvent)),
            OPCAO_EVENTOS);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  // The close comes a minute later: the close event sent again at the end
  // carries the time of its sending.
  clock.advance(61000);
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();

  std::vector<CouponStamp> stamps;
  for (const FISCAL_EVENTO& event : g_couponEvents) {
    if (event.Tipo == EVENTO_CUPOM_ABERTO || event.Tipo == EVENTO_ITEM ||
        event.Tipo == EVENTO_PAGAMENTO || event.Tipo == EVENTO_CUPOM_FECHADO) {
      stamps.push_back(stampOf(event));
    }
  }
  // The set ignores order and repeats. Comparing it also proves that stamps is not empty before
  // its first and last elements are used.
  std::set<std::int32_t> kinds;
  for (const CouponStamp& st : stamps) kinds.insert(st.tipo);
  ASSERT_EQ(kinds, (std::set<std::int32_t>{EVENTO_CUPOM_ABERTO, EVENTO_CUPOM_FECHADO, EVENTO_ITEM,
                                           EVENTO_PAGAMENTO}));
  ASSERT_EQ(stamps[0].tipo, EVENTO_CUPOM_ABERTO);
  const CouponStamp& opened = stamps[0];
  // Without these three checks, stamps left at zero throughout would agree with one another and
  // pass.
  EXPECT_GT(opened.contador, 0);
  EXPECT_NE(opened.year, 0);
  EXPECT_NE(opened.day, 0);
  ASSERT_EQ(stamps.back().tipo, EVENTO_CUPOM_FECHADO);
  // Two close events are needed for the loop below: the first must still carry the opening's time,
  // and only the last may differ.
  ASSERT_EQ(std::count_if(stamps.begin(), stamps.end(),
                          [](const CouponStamp& s) { return s.tipo == EVENTO_CUPOM_FECHADO; }),
            2);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const CouponStamp& s = stamps[i];
    EXPECT_EQ(s.contador, opened.contador) << "event " << s.tipo;
    // COO is held against the opening's Contador, so both fields must carry the same number.
    EXPECT_EQ(s.coo, opened.contador) << "event " << s.tipo;
    EXPECT_EQ(s.year, opened.year) << "event " << s.tipo;
    EXPECT_EQ(s.month, opened.month) << "event " << s.tipo;
    EXPECT_EQ(s.day, opened.day) << "event " << s.tipo;
    if (i + 1 < stamps.size()) {
      EXPECT_EQ(s.hour, opened.hour) << "event " << s.tipo;
      EXPECT_EQ(s.minute, opened.minute) << "event " << s.tipo;
    } else {
      EXPECT_EQ(s.hour, opened.hour) << "the last close event has the time it was sent";
      EXPECT_EQ(s.minute, opened.minute + 1) << "the last close event has the time it was sent";
    }
  }
}

// The item events carry the host's own discount and total of the item: its
// total when it gave one, else the total the driver worked out. A discount on
// an item already sold gives the short form, the item number and discount
// where the full event keeps its date and time.
TEST_F(CouponEvents, ItemEventsCarryTheHostsDiscountAndTotal) {
  // The values from perUnitDiscount to numItem go into the host's record; those from number on are
  // expected in the event. With shortForm set, total and cancelled are not compared.
  struct Case {
    const char* name;
    std::uint32_t message;
    double perUnitDiscount, totalItem, descontoItem;
    std::uint16_t numItem;
    bool shortForm;
    std::int32_t number;
    double discount, total;
    std::int32_t cancelled;
  };
  // A discount per unit does not reach the event: two units at 0.50 off still give discount 0 and
  // total 17.00, not 16.00. Only DescontoItem fills the discount, and only a nonzero TotalItem
  // replaces the total. NumItem 0 on a sale yields number 1, because each case has a fresh coupon.
  const Case cases[] = {
      // Two of 8.50, the driver's total 17.00.
      {"sold, nothing from the host", DrvFISCAL_VendeItem, 0, 0, 0, 0, false, 1, 0, 17.00, 0},
      {"sold, a discount per unit only", DrvFISCAL_VendeItem, 0.50, 0, 0, 0, false, 1, 0, 17.00, 0},
      {"sold, the host's total and discount", DrvFISCAL_VendeItem, 0.50, 16.00, 1.00, 0, false, 1,
       1.00, 16.00, 0},
      {"sold, the host's discount only", DrvFISCAL_VendeItem, 0, 0, 0.30, 0, false, 1, 0.30, 17.00,
       0},
      {"sold with its number", DrvFISCAL_VendeItem, 0, 16.50, 0, 5, false, 5, 0, 16.50, 0},
      {"cancelled by number", DrvFISCAL_CancelaItemNumero, 0, 0, 0.40, 1, false, 1, 0.40, 17.00, 1},
      {"cancelled, the host's total", DrvFISCAL_CancelaItemNumero, 0, 12.00, 0, 1, false, 1, 0,
       12.00, 1},
      {"discount on the first item", DrvFISCAL_DescontoItem, 0, 0, 0.75, 1, true, 1, 0.75, 0, 0},
      {"discount on the last item", DrvFISCAL_DescontoItem, 0, 9.00, 1.25, NUMITEM_ULTIMO, true,
       NUMITEM_ULTIMO, 1.25, 0, 0},
  };
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepEvent)),
            OPCAO_EVENTOS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_couponEvents.clear();
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_FALSE(g_couponEvents.empty());
    // The opening event supplies the counter that the item event must repeat.
    const std::int32_t counter = g_couponEvents.front().Cupom.Contador;
    HostItem item("FEIJAO", "456", 2, 8.50, '1', c.perUnitDiscount);
    item.record.TotalItem = c.totalItem;
    item.record.DescontoItem = c.descontoItem;
    item.record.NumItem = c.numItem;
    // Cancelling or discounting needs an item already sold. This one is sold without the case's
    // values, so they can reach the event only through the message under test.
    if (c.message != DrvFISCAL_VendeItem) {
      ASSERT_EQ(sell(HostItem("FEIJAO", "456", 2, 8.50, '1')), 0) << errorText();
    }
    // Drops the events of the opening and of the preparatory sale, so the count of one below
    // covers the tested message alone.
    g_couponEvents.clear();
    ASSERT_EQ(send(c.message, param(&item.record)), 0) << errorText();

    ASSERT_EQ(g_couponEvents.size(), 1u);
    const FISCAL_EVENTO& event = g_couponEvents.front();
    ASSERT_EQ(event.Tipo, EVENTO_ITEM);
    const std::int32_t contador = event.Item.Contador;
    const std::int32_t coo = event.Item.COO;
    EXPECT_EQ(contador, counter);
    EXPECT_EQ(coo, counter);
    if (c.shortForm) {
      std::int32_t number = 0;
      double discount = 0;
      // The short form has the number at byte 12 and the discount at byte 16. For the last item
      // the number stays NUMITEM_ULTIMO and is not resolved to 1.
      std::memcpy(&number, event.Bytes + 12, sizeof number);
      std::memcpy(&discount, event.Bytes + 16, sizeof discount);
      EXPECT_EQ(number, c.number);
      EXPECT_DOUBLE_EQ(discount, c.discount);
    } else {
      // Packed fields: compared as copies.
      const std::int32_t number = event.Item.NumItem;
      const double discount = event.Item.Desconto;
      const double total = event.Item.Total;
      const double quantity = event.Item.Quantidade;
      const double price = event.Item.PrecoUnitario;
      const std::int32_t cancelled = event.Item.Cancelado;
      EXPECT_EQ(number, c.number);
      EXPECT_DOUBLE_EQ(discount, c.discount);
      EXPECT_DOUBLE_EQ(total, c.total);
      EXPECT_DOUBLE_EQ(quantity, 2);
      EXPECT_DOUBLE_EQ(price, 8.50);
      EXPECT_EQ(cancelled, c.cancelled);
    }
    double cancelled = 0;
    // Cancelling ends this case's coupon so that the next can open its own; the amount written
    // back is not checked.
    ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&cancelled)), 0) << errorText();
  }
}

}  // namespace
}  // namespace pos4000drv
