// The events handed to the host's callback: what the printer did, with its
// counters, dates and totals. Nothing is read from the printer for them
// while no callback is installed.
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"
#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

// Where the short item event keeps its item number and discount.
constexpr std::size_t kShortItemNumberAt = 12;
constexpr std::size_t kShortItemDiscountAt = 16;

// The date starts zeroed, so a text that cannot be converted has no stale bytes to leave behind in
// an event.
REGDATA dateOf(const std::string& ddmmyyyy) {
  REGDATA date{};
  KXAUX_AsciiParaDataEx(&date, ddmmyyyy.c_str());
  return date;
}

REGHORA timeOf(const InfoRecord& info) {
  REGHORA time{};
  time.hour = static_cast<std::uint8_t>(info.hour());
  time.minute = static_cast<std::uint8_t>(info.minute());
  return time;
}

// Coupon, item and payment events open alike: the type, the coupon's counter
// (which is also its COO), the coupon's date and time.
template <class Event>
void stampCoupon(Event& e, std::int32_t type, const CouponHeader& header) {
  e.Tipo = type;
  e.Contador = header.counter;
  e.COO = header.counter;
  e.Data = header.date;
  e.Hora = header.time;
}

}  // namespace

// Both outputs stay untouched when the printer's info cannot be read. Callers here ignore the
// result and rely on that: a fresh event keeps its zero date, and the kept close event keeps the
// opening's.
bool Pos4000::printerClock(REGDATA* date, REGHORA* time) {
  const auto info = readInfo();
  if (!info) return false;
  *date = dateOf(info->date);
  *time = timeOf(*info);
  return true;
}

// Answers 0 when the register cannot be read, so a zero counter in an event can also mean a failed
// read. Register 3 is the one LeRegistrador gives for the COO.
std::int32_t Pos4000::documentCounter() {
  const auto coo = layer_.readValue(cmd::kRegisterValue, 3, false);
  return coo ? static_cast<std::int32_t>(*coo) : 0;
}

void Pos4000::identificationEvent(FISCAL_EVENTO& event) {
  std::memset(&event, 0, sizeof event);
  event.Tipo = EVENTO_IDENTIFICACAO;
  // The block goes in after the first four bytes, which hold Tipo, so the type can be set before
  // or after it. Without a block the event still carries its type and zeros.
  if (const auto block = layer_.buildIdentification()) {
    std::memcpy(event.Bytes + 4, block->data(), block->size());
  }
}

// Two events go out in a fixed order: the printer's identification, retagged as the day's, then
// the opening itself with its counters and dates.
void Pos4000::eventOpening() {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  identificationEvent(event);
  event.Tipo = EVENTO_IDENTIFICACAO_DIA;
  DeliverEvent(event);

  // The same buffer serves both events, so it is wiped first; otherwise identification bytes would
  // show in opening fields that a failed read leaves unset.
  std::memset(&event, 0, sizeof event);
  event.Abertura.Tipo = EVENTO_ABERTURA_DIA;
  event.Abertura.Contador = documentCounter();
  event.Abertura.CRZ =
      static_cast<std::int32_t>(layer_.readValue(cmd::kRegisterValue, 4, false).value_or(0));
  if (const auto info = readInfo()) {
    event.Abertura.Data = dateOf(info->date);
    event.Abertura.Hora = timeOf(*info);
    // The movement date is the printer's fiscal date, which is kept apart from the clock date put
    // in Data.
    event.Abertura.DataMovimento = dateOf(info->fiscalDate);
  }
  event.Abertura.Valor19 = 3;
  event.Abertura.Valor23 = 2;
  event.Abertura.GrandeTotal = layer_.readValue(cmd::kRegisterValue, 1, true).value_or(0);
  DeliverEvent(event);
}

// ReducaoZ calls this before it sends the reduction command, so the registers read here are those
// of the day about to be closed. One reduction event goes first, then one event per total that is
// not zero.
void Pos4000::eventsReduction() {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  // Read once and reused, so that the reduction event and its totals carry the same CRZ and the
  // host can match them.
  const auto crz =
      static_cast<std::int32_t>(layer_.readValue(cmd::kRegisterValue, 4, false).value_or(0));
  event.ReducaoZ.Tipo = EVENTO_REDUCAOZ;
  event.ReducaoZ.COO = documentCounter();
  event.ReducaoZ.CRZ = crz;
  event.ReducaoZ.Contador =
      static_cast<std::int32_t>(layer_.readValue(cmd::kRegisterValue, 0, true).value_or(0));
  if (const auto info = readInfo()) {
    event.ReducaoZ.DataMovimento = dateOf(info->fiscalDate);
    event.ReducaoZ.DataImpressora = dateOf(info->date);
    event.ReducaoZ.Hora = timeOf(*info);
  }
  const double gt = layer_.readValue(cmd::kRegisterValue, 1, true).value_or(0);
  const double start = layer_.readValue(cmd::kStartValue, 1, true).value_or(0);
  // The day's sales are the grand total now less the one at the day's start: 15000.00 - 12000.00
  // gives 3000.00.
  event.ReducaoZ.VendaDia = gt - start;
  DeliverEvent(event);

  const auto total = [&](char code, std::int16_t rate, std::uint8_t reg, double amount) {
    // The limit is far below one cent, so a register at zero sends no event while the smallest
    // real amount does.
    if (amount <= 0.0001) return;
    FISCAL_EVENTO t{};
    t.TotalDia.Tipo = EVENTO_TOTAL_DIA;
    t.TotalDia.CRZ = crz;
    t.TotalDia.Codigo = code;
    t.TotalDia.Aliquota = rate;
    t.TotalDia.Registrador = reg;
    t.TotalDia.Valor = amount;
    DeliverEvent(t);
  };
  // The table has to be loaded before its rates are counted and walked.
  layer_.loadTaxTable();
  for (std::size_t i = 0; i < layer_.ratesProgrammed(); ++i) {
    const TaxEntry entry = layer_.taxTable()[i];
    // The entry's code serves twice: as the register to read and as the Registrador the host sees.
    // The rate stays in hundredths of a percent, so 18% is 1800.
    total('T', static_cast<std::int16_t>(entry.percentTimes100), entry.code,
          layer_.readValue(cmd::kRegisterValue, entry.code, true).value_or(0));
  }
  // These totals live in fixed registers and have no programmed rate, so rate and register number
  // go out as 0 and the letter alone tells them apart.
  total('F', 0, 0, layer_.readValue(cmd::kRegisterValue, 11, true).value_or(0));
  total('N', 0, 0, layer_.readValue(cmd::kRegisterValue, 13, true).value_or(0));
  total('I', 0, 0, layer_.readValue(cmd::kRegisterValue, 12, true).value_or(0));
  total('C', 0, 0, layer_.readValue(cmd::kRegisterValue, 7, true).value_or(0));
  total('D', 0, 0, layer_.readValue(cmd::kRegisterValue, 8, true).value_or(0));
  total('O', 0, 0, layer_.readValue(cmd::kRegisterValue, 16, true).value_or(0));
}

void Pos4000::eventDocument(std::int32_t kind) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  event.Documento.Tipo = EVENTO_DOCUMENTO;
  event.Documento.Documento = kind;
  event.Documento.COO = documentCounter();
  event.Documento.ContadorNaoFiscal =
      static_cast<std::int32_t>(layer_.readValue(cmd::kRegisterValue, 2, false).value_or(0));
  event.Documento.CRZ =
      static_cast<std::int32_t>(layer_.readValue(cmd::kRegisterValue, 4, false).value_or(0));
  printerClock(&event.Documento.Data, &event.Documento.Hora);
  DeliverEvent(event);
}

// The header filled here is stamped on the coupon's later events, which therefore show the
// opening's counter, date and time rather than their own.
void Pos4000::eventCouponOpened() {
  if (!eventsInstalled()) return;
  header_ = {};
  header_.counter = documentCounter();
  printerClock(&header_.date, &header_.time);
  fiscal::putText(header_.cpf, cpf_);
  FISCAL_EVENTO event{};
  stampCoupon(event.Cupom, EVENTO_CUPOM_ABERTO, header_);
  std::memcpy(event.Cupom.CpfCnpj, header_.cpf, sizeof header_.cpf);
  DeliverEvent(event);
}

void Pos4000::eventCouponClosed(double gross, double discount, bool cancelled) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  stampCoupon(event.Cupom, EVENTO_CUPOM_FECHADO, header_);
  // The CPF comes from cpf_ and not from the header, since closeSale may have replaced it with one
  // given only at the close.
  char cpf[15];
  fiscal::putText(cpf, cpf_);
  std::memcpy(event.Cupom.CpfCnpj, cpf, sizeof cpf);
  event.Cupom.Total = gross;
  event.Cupom.Desconto = discount;
  event.Cupom.Cancelado = cancelled ? 1 : 0;
  // finishClose delivers this copy again once the coupon has ended, with the time of the end. A
  // cancelled coupon leaves no copy.
  if (!cancelled) closeEvent_ = event;
  DeliverEvent(event);
}

void Pos4000::eventItem(const fiscal::Item& item, std::int32_t number, double computedTotal,
                        bool cancelled) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  FISCAL_EVENTO_ITEM& e = event.Item;
  stampCoupon(e, EVENTO_ITEM, header_);
  e.NumItem = number;
  // This is the same choice saleRequest makes, so the event names the code that was sent to the
  // printer.
  const bool ean = layerSettings_.imprimirEan && !item.codigoEan.empty();
  fiscal::putText(e.Codigo, ean ? item.codigoEan : item.codigo);
  fiscal::putText(e.Descricao, item.nome);
  e.Quantidade = item.quantidade;
  fiscal::putText(e.Unidade, item.unidade);
  e.PrecoUnitario = item.precoUnitario;
  // The host's own discount and total of the item; its total when it gave
  // one, else the one the driver worked out.
  e.Desconto = item.descontoItem;
  e.Total = item.totalItem > 0 ? item.totalItem : computedTotal;
  e.Aliquota = item.aliquota;
  double percent = 0;
  const std::uint8_t reg = layer_.taxRegister(item.aliquota, &percent);
  // Adding 0.5 rounds to the nearest hundredth of a percent instead of cutting: 17.5 becomes 1750.
  if (percent > 0.0001) e.Percentual = static_cast<std::int16_t>(percent * 100 + 0.5);
  if (item.aliquota == 'T') e.Registrador = reg;
  e.Cancelado = cancelled ? 1 : 0;
  e.Valor122 = 1;
  DeliverEvent(event);
}

// The short item event after a discount on an item already sold: the type,
// the coupon's counter twice, then the item number and the discount where
// the full event has its date and time.
void Pos4000::eventItemDiscount(std::uint16_t number, double discount) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  event.Item.Tipo = EVENTO_ITEM;
  event.Item.Contador = header_.counter;
  event.Item.COO = header_.counter;
  // Widened to 32 bits so that it fills bytes 12 to 15 exactly, right up to where the discount
  // starts.
  const std::int32_t item = number;
  std::memcpy(event.Bytes + kShortItemNumberAt, &item, sizeof item);
  std::memcpy(event.Bytes + kShortItemDiscountAt, &discount, sizeof discount);
  DeliverEvent(event);
}

void Pos4000::eventPayment(const fiscal::Payment& payment) {
  if (!eventsInstalled()) return;
  FISCAL_EVENTO event{};
  stampCoupon(event.Pagamento, EVENTO_PAGAMENTO, header_);
  // At most 15 bytes are copied and no terminator is written; the zeroed event supplies the bytes
  // after the name.
  const std::string name = payment.nome.substr(0, 15);
  std::memcpy(event.Pagamento.Nome, name.data(), name.size());
  event.Pagamento.Valor = payment.valor;
  DeliverEvent(event);
}

}  // namespace kx::ecfpos4000
