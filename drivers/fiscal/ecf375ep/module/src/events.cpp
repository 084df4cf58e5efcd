// The events handed to the host's callback: what the printer did, with its
// counters, dates and totals. Nothing is read from the printer for them
// while no callback is installed.
#include <cstring>

#include "dataregis_driver.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"

namespace kx::ecf375ep {
namespace {

// Builds a zeroed, fixed-layout record for what the printer did and hands it to DeliverEvent.
// Counters come from the totals held by layer_, times from the printer's clock; a clock that can't
// be read leaves them zero and the event still goes out. Coupon events share couponHeader_:
// eventCouponOpened fills it and stampCoupon copies it, so the opening must come first. A
// reduction takes two calls, eventsReduction before the command, while the day's totals still
// stand, and eventReduced after it.
REGDATA dateOf(const std::string& ddmmyy) {
  REGDATA date{};
  KXAUX_AsciiParaData(&date, ddmmyy.c_str());
  return date;
}

REGDATA dateOf(const DateTime& d) {
  return {static_cast<std::uint16_t>(d.year), static_cast<std::uint8_t>(d.month),
          static_cast<std::uint8_t>(d.day)};
}

REGHORA timeOf(const DateTime& d) {
  return {static_cast<std::uint8_t>(d.hour), static_cast<std::uint8_t>(d.minute), 0};
}

// Copies at most width bytes and writes no terminator, so the event must be zeroed first. A text
// that fills its width, such as a serial of 21 characters, ends without a zero byte.
void put(FISCAL_EVENTO& event, std::size_t at, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  std::memcpy(event.Bytes + at, text.data(), n);
}

}  // namespace

// The identification block: the same bytes open Tipo 1 and Tipo 11.
void Dataregis::identificationEvent(FISCAL_EVENTO& event) {
  std::memset(&event, 0, sizeof event);
  event.Tipo = EVENTO_IDENTIFICACAO_DIA;
  layer_.readTotals(false);
  const Totals& t = layer_.totals();
  // Offsets below count from byte 4, behind the type: the serial at 50 fills bytes 54 to 74, just
  // short of Valor75.
  constexpr std::size_t kBlock = 4;
  put(event, kBlock + 0, "ECF-IF", 7);
  put(event, kBlock + 8, "DATAREGIS", 21);
  put(event, kBlock + 29, "375-EP", 21);
  put(event, kBlock + 50, t.serial, 21);
  event.Identificacao.Valor75 = 0;
  event.Identificacao.Valor79 = 1;
  event.Identificacao.NumeroCaixa = static_cast<std::uint16_t>(t.checkout);
  put(event, kBlock + 78, "DT3", 4);
  put(event, kBlock + 82, t.firmware, 11);
}

void Dataregis::eventOpening() {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  identificationEvent(event);
  DeliverEvent(event);
  const auto clock = layer_.readDateTime();
  // The record is used twice; without this the identification texts would show through in the
  // opening event.
  std::memset(&event, 0, sizeof event);
  event.Abertura.Tipo = EVENTO_ABERTURA_DIA;
  if (clock) {
    event.Abertura.Contador = clock->counter;
    event.Abertura.Data = dateOf(*clock);
    event.Abertura.Hora = timeOf(*clock);
  }
  const Totals& t = layer_.totals();
  event.Abertura.CRZ = t.counter;
  event.Abertura.Valor19 = 3;
  event.Abertura.Valor23 = 2;
  event.Abertura.GrandeTotal = t.grandTotal;
  event.Abertura.DataMovimento = dateOf(t.date);
  DeliverEvent(event);
}

// Has no check for a callback and does not refresh the day totals: ReducaoZ does both before
// calling. AbreCaixa sets abertura_ when the day opens, while t.date is the date in the totals
// now.
void Dataregis::eventsReduction() {
  const Totals& t = layer_.totals();
  FISCAL_EVENTO event{};
  event.ReducaoZ.Tipo = EVENTO_REDUCAOZ;
  event.ReducaoZ.COO = t.documents;
  event.ReducaoZ.CRZ = t.counter;
  event.ReducaoZ.Contador = t.counter;
  event.ReducaoZ.DataMovimento = dateOf(abertura_);
  event.ReducaoZ.DataImpressora = dateOf(t.date);
  event.ReducaoZ.Hora = {static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute), 0};
  event.ReducaoZ.VendaDia = t.grossSales;
  DeliverEvent(event);

  // This printer's day totals carry the register index in the word at 9;
  // the byte at 11 stays 0.
  const auto total = [&](char code, int reg, double amount, double floor) {
    if (amount <= floor) return;
    FISCAL_EVENTO e{};
    e.TotalDia.Tipo = EVENTO_TOTAL_DIA;
    e.TotalDia.CRZ = t.counter;
    e.TotalDia.Codigo = code;
    e.TotalDia.Aliquota = static_cast<std::int16_t>(reg);
    e.TotalDia.Valor = amount;
    DeliverEvent(e);
  };
  // Without the tax table the rates and 'F', 'N' and 'I' are left out; the three totals after it
  // come from t and are still tried.
  if (layer_.readTaxTotals()) {
    for (const auto& r : layer_.taxTable().rates) total('T', r.reg, r.amount, 0.001);
    for (const char kind : {'F', 'N', 'I'}) {
      if (const TaxEntry* e = layer_.taxTable().other(kind)) total(kind, 0, e->amount, 0.0001);
    }
  }
  total('C', 0, t.cancellations, 0.0001);
  total('D', 0, t.discounts, 0.0001);
  total('A', 0, t.surcharges, 0.0001);
}

void Dataregis::eventReduced() {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  identificationEvent(event);
  // identificationEvent clears the record and writes its own type, so this one must be set after
  // the call.
  event.Tipo = EVENTO_REDUCAOZ_FEITA;
  DeliverEvent(event);
}

// kind comes from the caller: LeituraX passes 3, LeituraMF 1, AbreNaoFiscal 9. One counter of the
// printer fills five fields; COO alone has the document count.
void Dataregis::eventDocument(std::int32_t kind) {
  if (!eventsInstalled()) return;
  layer_.readTotals(true);
  const Totals& t = layer_.totals();
  FISCAL_EVENTO event{};
  event.Documento.Tipo = EVENTO_DOCUMENTO;
  event.Documento.Documento = kind;
  event.Documento.Valor8 = t.counter;
  event.Documento.COO = t.documents;
  event.Documento.ContadorNaoFiscal = t.counter;
  event.Documento.Valor20 = t.counter;
  event.Documento.Valor24 = t.counter;
  event.Documento.CRZ = t.counter;
  if (const auto clock = layer_.readDateTime()) {
    event.Documento.Data = dateOf(*clock);
    event.Documento.Hora = timeOf(*clock);
  }
  DeliverEvent(event);
}

// Coupon, item and payment events open alike: the type, the coupon's
// counter, the document counter, the coupon's date and time.
void Dataregis::stampCoupon(FISCAL_EVENTO& event, std::int32_t tipo) {
  // The copy brings couponHeader_'s type along, so the event's own type is written after it. Bytes
  // from 19 on are left alone.
  std::memcpy(event.Bytes, couponHeader_.Bytes, 19);
  event.Tipo = tipo;
}

// Runs from VendeItem at the first item, not from AbreCupom, so a coupon without items has no
// opening event.
void Dataregis::eventCouponOpened() {
  if (!eventsInstalled()) return;
  layer_.readTotals(true);
  couponHeader_ = {};
  couponHeader_.Cupom.Contador = layer_.totals().documents;
  couponHeader_.Cupom.COO = layer_.totals().documents;
  if (const auto clock = layer_.readDateTime()) {
    couponHeader_.Cupom.Data = dateOf(*clock);
    couponHeader_.Cupom.Hora = timeOf(*clock);
  }
  FISCAL_EVENTO event{};
  stampCoupon(event, EVENTO_CUPOM_ABERTO);
  fiscal::putText(event.Cupom.CpfCnpj, cpf_);
  DeliverEvent(event);
}

void Dataregis::eventItem(const fiscal::Item& item, const ItemLine& line, bool cancelled) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  stampCoupon(event, EVENTO_ITEM);
  FISCAL_EVENTO_ITEM& e = event.Item;
  e.NumItem = itemCount_;
  fiscal::putText(e.Codigo, line.code);
  fiscal::putText(e.Descricao, line.text);
  e.Quantidade = item.quantidade;
  fiscal::putText(e.Unidade, item.unidade);
  e.PrecoUnitario = line.unitPrice;
  e.Desconto = 0;
  e.Total = line.total;
  e.Aliquota = line.taxLetter;
  e.Percentual = static_cast<std::int16_t>(line.rate);
  e.Cancelado = cancelled ? 1 : 0;
  DeliverEvent(event);
}

void Dataregis::eventPayment(const fiscal::Payment& payment) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  stampCoupon(event, EVENTO_PAGAMENTO);
  put(event, offsetof(FISCAL_EVENTO_PAGAMENTO, Nome), payment.nome, 15);
  event.Pagamento.Valor = payment.valor;
  DeliverEvent(event);
}

}  // namespace kx::ecf375ep
