// The events of one coupon as the host's callback gets them: each names the
// coupon it belongs to by the same counter, date and time.
#include <set>
#include <vector>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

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
  const REGDATA date = e.Data;
  const REGHORA time = e.Hora;
  return {e.Tipo, e.Contador, e.COO, date.year, date.month, date.day, time.hour, time.minute};
}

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
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  g_couponEvents.clear();
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&keepEvent)),
            OPCAO_EVENTOS);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();

  std::vector<CouponStamp> stamps;
  for (const FISCAL_EVENTO& event : g_couponEvents) {
    if (event.Tipo == EVENTO_CUPOM_ABERTO || event.Tipo == EVENTO_ITEM ||
        event.Tipo == EVENTO_PAGAMENTO || event.Tipo == EVENTO_CUPOM_FECHADO) {
      stamps.push_back(stampOf(event));
    }
  }
  std::set<std::int32_t> kinds;
  for (const CouponStamp& st : stamps) kinds.insert(st.tipo);
  ASSERT_EQ(kinds, (std::set<std::int32_t>{EVENTO_CUPOM_ABERTO, EVENTO_CUPOM_FECHADO, EVENTO_ITEM,
                                           EVENTO_PAGAMENTO}));
  ASSERT_EQ(stamps[0].tipo, EVENTO_CUPOM_ABERTO);
  const CouponStamp& opened = stamps[0];
  EXPECT_GT(opened.contador, 0);
  EXPECT_NE(opened.year, 0);
  EXPECT_NE(opened.day, 0);
  for (const CouponStamp& s : stamps) {
    EXPECT_EQ(s.contador, opened.contador) << "event " << s.tipo;
    EXPECT_EQ(s.coo, opened.contador) << "event " << s.tipo;
    EXPECT_EQ(s.year, opened.year) << "event " << s.tipo;
    EXPECT_EQ(s.month, opened.month) << "event " << s.tipo;
    EXPECT_EQ(s.day, opened.day) << "event " << s.tipo;
    EXPECT_EQ(s.hour, opened.hour) << "event " << s.tipo;
    EXPECT_EQ(s.minute, opened.minute) << "event " << s.tipo;
  }
}

}  // namespace
}  // namespace pos4000drv
