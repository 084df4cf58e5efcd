// The fiscal coupon: opening, items, cancellations and the close.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using ecfmp2550::BcdToDouble;
using ecfmp2550::CodeField;
using ecfmp2550::Digits;

constexpr std::uint32_t kDocumentMs = 30000;
constexpr std::uint32_t kItemMs = 15000;
constexpr std::uint32_t kCancelItemMs = 10000;
constexpr std::uint32_t kSubtotalMs = 5000;
constexpr std::uint32_t kAfterOpeningMs = 5000;
constexpr double kTolerance = 0.001;
constexpr std::uint8_t kFlagClosing = 0x02;  // fiscal flags: the closing started
// The footer takes six of the host's message entries; the rest of the
// record's eight are never read.
constexpr std::int32_t kFooterLines = 6;

std::string TaxCode(char aliquota) {
  if (aliquota == 'F' || aliquota == 'I' || aliquota == 'N') return std::string(2, aliquota);
  if (aliquota >= '0' && aliquota <= '@') {
    char text[8];
    const unsigned index = static_cast<unsigned>(aliquota - '0');
    std::snprintf(text, sizeof text, "%02u", index == 0 ? 1u : index);
    return text;
  }
  return "II";
}

std::string Description(const std::string& name) {
  std::string text = name.compare(0, 10, "..........") == 0 ? std::string("Produto") : name;
  text.resize(29, ' ');
  text = fiscal::MaskTotal(text);
  return text;
}

}  // namespace

// A command the printer answered as executed ran, whether or not the printer
// is ready again in time: answering it failed would have the host do it
// again. An answer that may have been an earlier command's, or none at all,
// is confirmed from the printer.
bool Mp20::document(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs,
                    const std::function<bool()>& ran) {
  const bool executed = ran ? link_.executeOnce(command, params, timeoutMs)
                            : link_.execute(command, params, timeoutMs);
  if (executed && (link_.trusted() || !ran)) return link_.waitReady(timeoutMs) || ran;
  if (!ran || (link_.answered() && link_.trusted())) return false;
  // Only the printer can tell whether it ran.
  if (!link_.waitReady(timeoutMs) || !ran()) {
    link_.markNoAnswer();
    return false;
  }
  logError("Comando ESC %d executado sem resposta", command);
  return true;
}

std::optional<double> Mp20::subtotal() {
  std::uint8_t bytes[7] = {};
  if (!link_.execute(kCmdSubtotal, {}, 7, bytes, kSubtotalMs)) return std::nullopt;
  const auto value = BcdToDouble(bytes, 7, 2);
  if (!value) link_.markNoAnswer();
  return value;
}

std::int32_t Mp20::AbreCupom(const FISCAL_CUPOM* coupon) {
  lastDocument_ = kLastNone;
  firstPaymentIndex_ = 0;
  cpf_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c{};
    std::memcpy(&c, coupon, sizeof c);
    if (c.IdConsumidor != nullptr && c.IdConsumidor[0] != '\0') {
      char formatted[32] = {};
      KXAUX_FormataCPFCNPJ(formatted, c.IdConsumidor);
      cpf_ = formatted;
    }
  }
  // Without the COO before it, an opening whose answer went astray could not
  // be told from one the printer never took: nothing is sent.
  const auto before = readCoo();
  if (!before) return DRVRET_ERRO;
  const bool opened = document(kCmdOpenCoupon, {}, kDocumentMs, [&] {
    const auto now = readCoo();
    return now && *now == *before + 1 && readStatus() && (link_.st1() & 0x02) != 0;
  });
  if (!opened) return DRVRET_ERRO;
  close_ = {};
  itemCount_ = 0;
  lastItemTotal_ = 0;
  link_.execute(kCmdAfterOpening, "1", kAfterOpeningMs);
  return 0;
}

// Every field has its width on the printer: a value that does not fit
// would shift the fields after it, so the item is refused before any I/O.
bool Mp20::sellItem(const fiscal::Item& item) {
  const std::string code = CodeField(item.codigo);
  const std::string quantity = Digits(item.quantidade, 7, 3);
  const std::string price = Digits(item.precoUnitario, 8, 2);
  std::string discount = "0000";
  if (std::fabs(item.desconto) > kTolerance / 10) {
    discount = Digits(KXAUX_AjustaDecimais(item.desconto * item.quantidade), 8, 2);
  }
  if (code.empty() || quantity.empty() || price.empty() || discount.empty()) {
    refuse("VendeItem: codigo, quantidade, preco ou desconto fora do campo");
    return false;
  }
  const std::string params =
      code + Description(item.nome) + TaxCode(item.aliquota) + quantity + price + discount;
  // Sold again after a silent exchange, the item would be on the coupon
  // twice: the subtotal tells whether the printer took it.
  const auto before = subtotal();
  if (!before) return false;
  return document(kCmdSellItem, params, kItemMs, [&] {
    const auto now = subtotal();
    return now && *now > *before + kTolerance / 10;
  });
}

std::int32_t Mp20::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("VendeItem sem item");
  if (!sellItem(item)) return lastError() != 0 ? lastError() : DRVRET_ERRO;
  // Counted once the printer took it.
  ++itemCount_;
  lastItemTotal_ = KXAUX_AjustaDecimais((item.precoUnitario - item.desconto) * item.quantidade);
  return 0;
}

std::int32_t Mp20::CancelaItem(double* out) {
  const auto sub = subtotal();
  if (!sub) return DRVRET_ERRO;
  // Nothing sold yet: nothing to take back.
  if (*sub < kTolerance / 10) return DRVRET_BLOQUEADO;
  const double zero = 0;
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  if (!document(kCmdCancelLastItem, {}, kCancelItemMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &lastItemTotal_, sizeof lastItemTotal_);
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t Mp20::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("CancelaItemNumero sem item");
  if (item.numItem > 9999) return refuse("CancelaItemNumero: item fora do campo");
  char number[8];
  std::snprintf(number, sizeof number, "%04u", static_cast<unsigned>(item.numItem));
  return document(kCmdCancelItem, number, kCancelItemMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Mp20::CancelaCupom(double* out) {
  if (!readStatus()) return DRVRET_ERRO;
  if ((link_.st1() & 0x02) == 0) return DRVRET_BLOQUEADO;
  auto sub = subtotal();
  if (!sub) return DRVRET_ERRO;
  if (*sub < kTolerance) {
    // A coupon without items cannot be cancelled: one cent makes it one.
    fiscal::Item cent;
    cent.nome = "Cancelamento de Cupom";
    cent.codigo = "9999999";
    cent.quantidade = 1;
    cent.precoUnitario = 0.01;
    cent.aliquota = 'I';
    if (!sellItem(cent)) return DRVRET_ERRO;
    sub = subtotal();
    if (!sub) return DRVRET_ERRO;
  }
  const std::string amount = Digits(*sub, 14, 2);
  link_.execute(kCmdCouponDiscount, "0000" + amount + "D", kDocumentMs);
  if (!link_.answered()) return DRVRET_ERRO;
  if (!link_.waitReady(kDocumentMs)) return DRVRET_ERRO;
  line_.setTextMode(false);
  firstPaymentIndex_ = 0;
  lastDocument_ = kLastNone;
  close_ = {};
  const auto after = subtotal();
  if (!after) return DRVRET_ERRO;
  if (*after > kTolerance && !document(kCmdCancelCoupon, {}, kDocumentMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &*after, sizeof(double));
  return 0;
}

// A payment the printer refuses leaves the coupon open: the rest is never
// paid in cash on the host's behalf, and a retry goes on after the payments
// already taken.
std::int32_t Mp20::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, kFooterLines, &sale, fiscal::MessageLines::kToNullOrEmpty) != 0)
    return refuse("FechaCupom sem venda");
  const auto sub = subtotal();
  if (!sub) return DRVRET_ERRO;
  const auto coo = readCoo();
  if (!coo || !readStatus()) return DRVRET_ERRO;
  const bool open = (link_.st1() & 0x02) != 0;
  if (!(close_.active && close_.coo == *coo && open)) {
    close_ = {};
    close_.active = true;
    close_.coo = *coo;
    firstPaymentIndex_ = 0;
    lastDocument_ = kLastNone;
  }
  for (const fiscal::Payment& p : sale.pagamentos) {
    if (Digits(p.valor, 14, 2).empty()) return refuse("FechaCupom: pagamento fora do campo");
  }
  if (!close_.started) {
    const double adjustment = KXAUX_AjustaDecimais(sale.acrescimo - sale.desconto);
    const std::string amount = Digits(std::fabs(adjustment), 14, 2);
    if (amount.empty()) return refuse("FechaCupom: desconto fora do campo");
    const double before = *sub;
    const bool started =
        document(kCmdStartClosing, (adjustment > 0 ? "a" : "d") + amount, kDocumentMs, [&] {
          // Without an adjustment the subtotal alone cannot tell: the
          // printer's flags say whether the closing started.
          std::uint8_t flags = 0;
          const auto now = subtotal();
          return now && std::fabs(*now - (before + adjustment)) < kTolerance &&
                 link_.readVariable(kVarFlags, 1, &flags) && (flags & kFlagClosing) != 0;
        });
    if (!started) return DRVRET_ERRO;
    close_.started = true;
  }
  if (!close_.toPayKnown) {
    const auto toPay = subtotal();
    if (!toPay) return DRVRET_ERRO;
    close_.toPay = *toPay + close_.paid;
    close_.toPayKnown = true;
  }
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    const unsigned index = static_cast<unsigned>(p.modalidade + 1);
    char head[8];
    std::snprintf(head, sizeof head, "%02u", index % 100);
    const auto before = subtotal();
    if (!before) return DRVRET_ERRO;
    const bool paid =
        document(kCmdPayment, head + Digits(p.valor, 14, 2) + p.complemento, kDocumentMs, [&] {
          const auto now = subtotal();
          return now && std::fabs(*now - std::max(*before - p.valor, 0.0)) < kTolerance;
        });
    if (!paid) return DRVRET_ERRO;
    close_.paid = KXAUX_AjustaDecimais(close_.paid + p.valor);
    ++close_.paymentsDone;
    if (close_.firstIndex == 0) close_.firstIndex = index;
  }
  // Every payment ran: what the host paid short of the subtotal is the
  // final difference, in cash. The printer's own subtotal after payments is
  // not asked: a printer that answers the coupon's total there would be
  // paid it all over again.
  if (close_.paid < close_.toPay - kTolerance) {
    const double rest = KXAUX_AjustaDecimais(close_.toPay - close_.paid);
    document(kCmdPayment, "01" + Digits(rest, 14, 2), kDocumentMs);
    close_.paid = close_.toPay;
    if (close_.firstIndex == 0) close_.firstIndex = 1;
  }
  if (!sale.idConsumidor.empty()) {
    char formatted[32] = {};
    KXAUX_FormataCPFCNPJ(formatted, sale.idConsumidor.c_str());
    cpf_ = formatted;
  }
  std::string footer;
  if (!cpf_.empty()) footer += "CNPJ/CPF: " + cpf_ + "\r\n";
  for (const std::string& line : sale.mensagens) footer += fiscal::MaskTotal(line) + "\r\n";
  // A coupon the printer cancelled (a power loss) is closed too, but only
  // one it ended has grown the grand total.
  const auto gtBefore = link_.readBcd(kVarGrandTotal, 9, 2);
  if (!gtBefore) return DRVRET_ERRO;
  const std::uint32_t couponCoo = close_.coo;
  const bool ended = document(kCmdEndCoupon, footer, kDocumentMs, [&] {
    const auto now = readCoo();
    if (!now || *now != couponCoo || !readStatus() || (link_.st1() & 0x02) != 0) return false;
    const auto gt = link_.readBcd(kVarGrandTotal, 9, 2);
    return gt && *gt > *gtBefore + kTolerance / 10;
  });
  if (!ended) return DRVRET_ERRO;
  firstPaymentIndex_ = close_.firstIndex;
  close_ = {};
  lastItemTotal_ = 0;
  itemCount_ = 0;
  lastDocument_ = sale.vinculado ? kLastCoupon : kLastNone;
  return 0;
}

}  // namespace kx::ecfmp20
