// The fiscal coupon: opening, items, cancellations and the close.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dataregis_driver.h"
#include "kx/ecf375ep/fields.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/item_totals.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecf375ep {
namespace {

// Runs a coupon by one-letter printer commands while keeping its own count and total beside the
// printer's. AbreCupom drops the previous coupon's state, VendeItem adds to runningTotal_, item
// cancellations subtract from it, and a completed close or coupon cancellation ends in
// forgetCoupon. When the answer to a sale, a last-item cancellation or a payment is lost, the
// printer's subtotal is compared with runningTotal_ to learn whether the command ran. If that
// can't be told, a marker is kept and the host's retry asks before sending. So runningTotal_ may
// change only once the printer is known to have acted.
constexpr std::uint32_t kRefusedItemWaitMs = 50000;
constexpr std::uint32_t kCancelWaitMs = 40000;
constexpr std::uint32_t kCancelPauseMs = 2000;
constexpr double kQuantityLimit = 1000;
constexpr std::size_t kCpfLength = 19;
// Shaped like the payment FechaCupom builds: two digits of modalidade and fourteen of amount, all
// zero.
const std::string kZeroPayment(16, '0');

// Half a cent of slack absorbs rounding in the summed doubles: 10.00 and 10.004 match, 10.00 and
// 10.01 don't.
bool same(double a, double b) { return std::fabs(a - b) < 0.005; }

}  // namespace

// Empty means unknown, not zero: status unreadable, printer busy, no coupon in 'V' or 'F', or no
// subtotal. Callers must not take it as proof that a command failed.
std::optional<double> Dataregis::printerSubtotal() {
  if (!protocol_.readStatus(true) || protocol_.status().busy) return std::nullopt;
  const char state = protocol_.status().state;
  if (state != 'V' && state != 'F') return std::nullopt;
  return layer_.subtotal();
}

std::optional<bool> Dataregis::paymentTaken(double amount, double discount) {
  if (!protocol_.readStatus(true) || protocol_.status().busy) return std::nullopt;
  const char state = protocol_.status().state;
  if (state != 'V' && state != 'F') return true;  // the coupon ended: everything was paid
  // Still in 'V' with nothing paid, the printer has taken no payment; 'V' after a recorded payment
  // contradicts close_ and counts as unknown.
  if (state == 'V') return close_.paid == 0 ? std::optional<bool>(false) : std::nullopt;
  const auto rest = layer_.subtotal();
  if (!rest) return std::nullopt;
  // With 100.00 sold and 30.00 paid, before is 70.00. For a payment of 50.00, a rest of 20.00
  // means taken and 70.00 not taken; anything else is unknown. An unchanged rest is also left
  // unknown when no payment was recorded before.
  const double before = runningTotal_ - close_.discount - close_.paid;
  if (same(*rest, before - discount - amount)) return true;
  if (same(*rest, before) && close_.paid > 0) return false;
  return std::nullopt;
}

std::int32_t Dataregis::AbreCupom(const FISCAL_CUPOM* coupon) {
  const unsigned long long code = std::strtoull(operatorCode().c_str(), nullptr, 10);
  char data[24];
  // The command takes ten digits: "42" goes as 0000000042, a longer code keeps its last ten, and
  // an empty one goes as zeros.
  std::snprintf(data, sizeof data, "%010llu", code % 10000000000ULL);
  if (!protocol_.exec('O', data)) {
    if (protocol_.lastError() == 'Z') {
      saveDay(false);
      return DRVRET_BLOQUEADO;
    }
    // An opening whose answer was lost: a coupon open with nothing sold is
    // the one asked for.
    const auto sub = protocol_.outcome() == kOutcomeNoAnswer || protocol_.lastError() == 'N'
                         ? printerSubtotal()
                         : std::nullopt;
    // The state is the one printerSubtotal just read. 'V' is required because a zero rest in 'F'
    // would belong to a coupon already being paid.
    if (!sub || !same(*sub, 0) || protocol_.status().state != 'V') return DRVRET_ERRO;
  }
  // The old coupon's state is dropped only here; a failed opening has returned above and leaves
  // it.
  forgetCoupon();
  layer_.forgetTotals();
  cpf_.clear();
  if (coupon != nullptr && coupon->IdConsumidor != nullptr) {
    cpf_ = fiscal::hostText(coupon->IdConsumidor, kCpfLength);
  }
  couponOpen_ = true;
  return 0;
}

// A sale whose answer was lost may have been sold: the printer's subtotal
// tells, so the item is never sent a second time under a new frame. The
// item counts once the printer took it.
std::int32_t Dataregis::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  if (item.quantidade >= kQuantityLimit) {
    protocol_.setLastError(kErrQuantity);
    return DRVRET_ERRO;
  }
  const auto line = layer_.itemLine(item, usaEan_);
  if (!line) return DRVRET_PARAMETRO;
  layer_.forgetTotals();

  // With 20.00 so far and a line of 5.00, a subtotal of 25.00 means sold and 20.00 not sold;
  // anything else gives no answer.
  const auto took = [&]() -> std::optional<bool> {
    const auto sub = printerSubtotal();
    if (!sub) return std::nullopt;
    if (same(*sub, runningTotal_ + line->total)) return true;
    if (same(*sub, runningTotal_)) return false;
    return std::nullopt;
  };

  bool taken = false;
  if (unsureItem_ == line->data) {
    // The host sends again the item whose answer was lost.
    const auto before = took();
    // unsureItem_ is still set on this return, so a further retry asks again instead of selling.
    if (!before) return DRVRET_ERRO;
    taken = *before;
  }
  unsureItem_.clear();
  // At most two sends. The second follows a refusal, or a lost answer that took() showed as not
  // sold, and first waits for the printer to finish; the pause is at least 150 ms.
  for (int send = 0; !taken && send < 2; ++send) {
    if (send > 0) {
      if (!protocol_.waitExecuted(kRefusedItemWaitMs)) return DRVRET_ERRO;
      protocol_.pause(3 * std::max<std::uint32_t>(settings_.timeOut, 50));
    }
    if (protocol_.exec('A', line->data)) {
      taken = true;
      break;
    }
    if (protocol_.outcome() == kOutcomeNoAnswer) {
      const auto ran = took();
      if (!ran) {
        unsureItem_ = line->data;
        return DRVRET_ERRO;
      }
      if (*ran) taken = true;
    }
  }
  if (!taken) return DRVRET_ERRO;

  ++itemCount_;
  runningTotal_ += line->total;
  lastItemTotal_ = line->total;
  // The opening event goes first because it fills the header that eventItem copies.
  if (itemCount_ == 1) eventCouponOpened();
  eventItem(item, *line, false);
  return 0;
}

std::int32_t Dataregis::CalculaItem(FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  const kx::fiscal::ItemTotals totals = kx::fiscal::DiscountTruncatedItemTotals(
      item->Quantidade, item->PrecoUnitario, item->Desconto);
  item->TotalItem = totals.total;
  item->DescontoItem = totals.discount;
  return 0;
}

std::int32_t Dataregis::CancelaItem(double* out) {
  if (eventsInstalled()) return DRVRET_BLOQUEADO;
  if (out != nullptr) *out = 0;
  // Only the last sale can be undone, and only once: lastItemTotal_ is zeroed below and stays so
  // until another sale.
  if (itemCount_ == 0 || lastItemTotal_ == 0) return DRVRET_BLOQUEADO;
  // A cancellation whose answer was lost may have run: the printer's
  // subtotal tells, so the host's retry never cancels a second item.
  const auto ran = [&]() -> std::optional<bool> {
    const auto sub = printerSubtotal();
    if (!sub) return std::nullopt;
    if (same(*sub, runningTotal_ - lastItemTotal_)) return true;
    if (same(*sub, runningTotal_)) return false;
    return std::nullopt;
  };
  bool done = false;
  if (unsureCancel_) {
    const auto before = ran();
    if (!before) return DRVRET_BLOQUEADO;
    done = *before;
    unsureCancel_ = false;
  }
  if (!done && !protocol_.exec('B')) {
    if (protocol_.outcome() != kOutcomeNoAnswer) return DRVRET_BLOQUEADO;
    const auto after = ran();
    if (!after) unsureCancel_ = true;
    if (!after || !*after) return DRVRET_BLOQUEADO;
  }
  layer_.forgetTotals();
  if (out != nullptr) *out = lastItemTotal_;
  runningTotal_ -= lastItemTotal_;
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t Dataregis::CancelaItemNumero(const FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  const auto line = layer_.itemLine(item, usaEan_);
  if (!line) return DRVRET_PARAMETRO;
  // The item is named by its full sale line, built as in VendeItem, and the amount taken off
  // runningTotal_ comes from that same line.
  if (!protocol_.exec('b', line->data)) return DRVRET_ERRO;
  layer_.forgetTotals();
  eventItem(item, *line, true);
  runningTotal_ -= line->total;
  return 0;
}

// -1 unless the printer cancelled; the event only after it did.
std::int32_t Dataregis::CancelaCupom(double* out) {
  if (out != nullptr) *out = 0;
  couponOpen_ = false;
  if (!protocol_.readStatus(true)) return DRVRET_BLOQUEADO;
  if (protocol_.status().state == 'R') {
    // An open report is closed first. 'k' is tried only when 'K' was refused; after a lost answer
    // nothing more is sent.
    if (!protocol_.exec('K') && (protocol_.outcome() == kOutcomeNoAnswer || !protocol_.exec('k'))) {
      return DRVRET_ERRO;
    }
    reportMark_ = 0;
    textCommand_ = 0;
    if (!protocol_.readStatus(true)) return DRVRET_BLOQUEADO;
  }
  const char state = protocol_.status().state;
  if (state != 'F' && state != 'V') {
    forgetCoupon();
    return 0;
  }
  // Read before the cancellation, since afterwards there is no open coupon to ask; runningTotal_
  // stands in if the read fails.
  double amount = runningTotal_;
  if (const auto sub = layer_.subtotal()) amount = *sub;

  // This payment's result is not tested: the 'F' command decides, and if that fails, a coupon no
  // longer in state 'F' or 'V' counts as cancelled.
  protocol_.exec('D', kZeroPayment);
  protocol_.waitExecuted(kCancelWaitMs);
  bool cancelled = protocol_.exec('F');
  protocol_.waitExecuted(kCancelWaitMs);
  if (!cancelled && protocol_.readStatus(true) && !protocol_.status().busy) {
    const char now = protocol_.status().state;
    cancelled = now != 'F' && now != 'V';
  }
  layer_.forgetTotals();
  if (!cancelled) return DRVRET_ERRO;
  protocol_.pause(kCancelPauseMs);
  if (out != nullptr) *out = amount;
  if (eventsInstalled()) {
    FISCAL_EVENTO event{};
    stampCoupon(event, EVENTO_CUPOM_FECHADO);
    event.Cupom.Total = amount;
    event.Cupom.Cancelado = 1;
    DeliverEvent(event);
  }
  forgetCoupon();
  return 0;
}

// A close sent again after a failure goes on from the first payment the
// printer did not take.
std::int32_t Dataregis::FechaCupom(const FISCAL_VENDA* record) {
  reportMark_ = 0;
  couponOpen_ = false;
  fiscal::Sale sale;
  if (fiscal::readSale(record, 0, &sale) != 0) return DRVRET_PARAMETRO;
  if (itemCount_ == 0) return DRVRET_BLOQUEADO;
  if (record->SemFechamento == 1) return 0;
  // Set up once per close. A retry keeps close_ and closeEvent_, and with them the payments
  // already taken.
  if (!close_.active) {
    close_ = {};
    close_.active = true;
    if (eventsInstalled()) {
      closeEvent_ = {};
      stampCoupon(closeEvent_, EVENTO_CUPOM_FECHADO);
      closeEvent_.Cupom.Desconto = sale.desconto;
      // The discount is added back: a sale total of 90.00 with 10.00 off is announced as 100.00.
      closeEvent_.Cupom.Total = sale.total + sale.desconto;
      fiscal::putText(closeEvent_.Cupom.CpfCnpj, sale.idConsumidor);
    }
  }
  const std::int32_t hostDecimals = dadosPdv().Decimais;
  const int decimals = std::clamp(hostDecimals, 0, 3);
  // If the second of three payments fails, paymentsDone is 1 and the retry starts there; the
  // discount, tied to index 0, is not sent again.
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    const auto amount = FormatFixed(14, p.valor, decimals);
    if (!amount || p.modalidade < 0 || p.modalidade > 99) return DRVRET_PARAMETRO;
    char data[64];
    std::snprintf(data, sizeof data, "%02u%s", static_cast<unsigned>(p.modalidade),
                  amount->c_str());
    std::string command = data;
    char letter = 'D';
    // A discount travels with the first payment: command 'c' carries modalidade, amount, the
    // discount in two decimals and a closing 'D'.
    if (i == 0 && sale.desconto != 0) {
      const auto discount = FormatFixed(14, sale.desconto, 2);
      if (!discount) return DRVRET_PARAMETRO;
      command += *discount + "D";
      letter = 'c';
    }
    const double discount = letter == 'c' ? sale.desconto : 0;
    // A payment sent before without an answer is asked about, not sent again.
    std::optional<bool> taken;
    // Still unknown, the flag stays set and nothing is sent; known as not taken, the payment falls
    // through to the send below.
    if (close_.unsurePayment) {
      taken = paymentTaken(p.valor, discount);
      if (!taken) return DRVRET_ERRO;
      close_.unsurePayment = false;
    }
    if (!taken || !*taken) {
      taken = protocol_.exec(letter, command);
      if (!*taken && protocol_.outcome() == kOutcomeNoAnswer) {
        taken = paymentTaken(p.valor, discount);
        if (!taken) close_.unsurePayment = true;
      }
      if (!taken || !*taken) {
        logTrace("FECHAMENTO: Nao Mandou!");
        return DRVRET_ERRO;
      }
    }
    close_.paymentsDone = i + 1;
    close_.paid += p.valor;
    close_.discount += discount;
    layer_.forgetTotals();
    // The payment that carries the subtotal discount ('c') has no event of
    // its own: the coupon's close event holds the discount.
    if (letter == 'D') eventPayment(p);
  }
  // A rest over 0.001 in state 'F' is met with a zero payment. If that fails, remainderSettled
  // stays false and the next close checks again.
  if (!close_.remainderSettled && protocol_.readStatus(true) && protocol_.status().state == 'F') {
    if (const auto rest = layer_.subtotal(); rest && *rest > 0.001) {
      logError("Resquicio de venda: %lf", *rest);
      if (!protocol_.exec('D', kZeroPayment)) return DRVRET_ERRO;
    }
  }
  close_.remainderSettled = true;
  // Lets AbreNaoFiscal open a linked receipt for this coupon instead of starting a reading.
  if (sale.vinculado) reportMark_ = 1;
  if (eventsInstalled()) {
    REGDATA date{};
    REGHORA time{};
    if (const auto clock = layer_.readDateTime()) {
      date = {static_cast<std::uint16_t>(clock->year), static_cast<std::uint8_t>(clock->month),
              static_cast<std::uint8_t>(clock->day)};
      time = {static_cast<std::uint8_t>(clock->hour), static_cast<std::uint8_t>(clock->minute), 0};
    }
    closeEvent_.Cupom.Data = date;
    closeEvent_.Cupom.Hora = time;
    DeliverEvent(closeEvent_);
  }
  forgetCoupon();
  return 0;
}

}  // namespace kx::ecf375ep
