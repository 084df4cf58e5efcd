// The coupon: opening, items, discounts, cancellations, the close with its
// payments, and the payment index of a host modality.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "kx/fiscal/item_totals.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint32_t kDocumentMs = 90000;
constexpr std::uint32_t kItemMs = 15000;
constexpr std::uint32_t kCancelItemMs = 10000;
// A tenth of a cent: it absorbs the noise of binary fractions, yet 10.00 and 10.01 still count as
// different amounts.
constexpr double kTolerance = 0.001;
constexpr std::size_t kNameLimit = 51;
// The footer takes six of the host's message entries; the rest of the
// record's eight are never read.
constexpr std::int32_t kFooterLines = 6;

bool Near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

std::string TaxCode(char aliquota) {
  if (aliquota == 'F' || aliquota == 'I' || aliquota == 'N') return std::string(2, aliquota);
  if (aliquota >= '0' && aliquota <= '@') {
    const unsigned index = static_cast<unsigned>(aliquota - '0');
    char text[8];
    std::snprintf(text, sizeof text, "%02u", index == 0 ? 1u : index);
    return text;
  }
  return "01";
}

}  // namespace

// A command the printer answered as executed ran, whether or not the printer
// is ready again in time: answering it failed would have the host do it
// again. An answer that may have been an earlier command's, or none at all,
// is confirmed from the printer.
bool Mp2550::document(std::uint8_t command, std::string_view params, std::uint32_t timeoutMs,
                      const std::function<bool()>& ran) {
  // A caller that passes ran gives a test, made of printer reads, that tells whether the command
  // took effect. Without one there is nothing to confirm with, so the answer and the wait for
  // readiness decide alone.
  const bool executed = ran ? link_.executeOnce(command, params, timeoutMs)
                            : link_.execute(command, params, timeoutMs);
  if (executed && (link_.trusted() || !ran)) {
    if (link_.waitReady(timeoutMs)) return true;
    if (!ran) return false;
    logTrace("Comando ESC %d executado, impressora ocupada", command);
    return true;
  }
  // A trusted answer that did not report execution is a plain refusal, and the printer's error is
  // kept for errorText. An executed answer that is not trusted goes on to the confirmation below.
  if (!ran || (link_.answered() && link_.trusted())) return false;
  // Only the printer can tell whether it ran.
  const std::uint8_t cmd = link_.lastCommand();
  // The printer must be ready before ran() can question it. The command number was saved first
  // because ran() sends commands of its own, which would replace it in the log line.
  if (!link_.waitReady(timeoutMs) || !ran()) {
    link_.markNoAnswer();
    return false;
  }
  logTrace("Comando ESC %d executado sem resposta", cmd);
  // The lost answer left an error number behind. It is cleared so that errorText does not report a
  // failure for a command that succeeded.
  link_.setErrorNumber(0);
  return true;
}

// Seven BCD bytes hold fourteen digits, the last two being cents: bytes ending in 12 34 give
// 12.34. Bytes that do not decode are reported as no answer, so callers need to test only for an
// empty result.
std::optional<double> Mp2550::subtotal() {
  std::uint8_t bytes[7] = {};
  if (!link_.execute(kCmdSubtotal, {}, 7, bytes, 5000)) return std::nullopt;
  const auto value = BcdToDouble(bytes, 7, 2);
  if (!value) link_.setErrorNumber(kNoAnswer);
  return value;
}

std::int32_t Mp2550::AbreCupom(const FISCAL_CUPOM* coupon) {
  if (!namesHeld_) namesHeld_ = readPaymentNames();
  lastDocument_ = kLastNone;
  firstPaymentIndex_ = 0;
  // The consumer's number is kept for the footer that FechaCupom prints. Clearing it first keeps
  // the last customer's number off this coupon, even when the host passes no record.
  cpf_.clear();
  if (!day_.aberto) return dayClosed();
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
  // After a lost answer the opening counts only if the COO moved by exactly one, say from 120 to
  // 121, and a coupon is open. The number alone could belong to some other document.
  const bool opened = document(kCmdOpenCoupon, {}, kDocumentMs, [&] {
    std::uint8_t flags = 0;
    const auto now = readCoo();
    return now && *now == *before + 1 && link_.readVariable(kVarFlags, 1, &flags) &&
           (flags & kFlagCouponOpen) != 0;
  });
  if (!opened) return DRVRET_ERRO;
  // The counters and the close's progress start afresh only once the printer has really opened the
  // coupon.
  close_ = {};
  itemCount_ = 0;
  lastItemTotal_ = 0;
  return 0;
}

// The results are written back into the host's record. The doubles are moved with memcpy because
// that needs no particular alignment of the record. A discount within the tolerance, or a negative
// one, is passed on as 0.
std::int32_t Mp2550::CalculaItem(FISCAL_ITEM* item) {
  if (item == nullptr) return refuse("CalculaItem sem item");
  double quantity = 0, price = 0, discount = 0;
  std::memcpy(&quantity, &item->Quantidade, sizeof quantity);
  std::memcpy(&price, &item->PrecoUnitario, sizeof price);
  std::memcpy(&discount, &item->Desconto, sizeof discount);
  const fiscal::ItemTotals totals =
      fiscal::DiscountTruncatedItemTotals(quantity, price, discount > kTolerance ? discount : 0);
  std::memcpy(&item->TotalItem, &totals.total, sizeof totals.total);
  std::memcpy(&item->DescontoItem, &totals.discount, sizeof totals.discount);
  return 0;
}

// Every field has its width on the printer: one that does not fit would
// shift the fields after it, so such an item is refused before any I/O.
std::int32_t Mp2550::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("VendeItem sem item");
  // The host's totals are overwritten here first, so the total used to confirm the sale is the one
  // this module calculates.
  CalculaItem(host);
  double total = 0, itemDiscount = 0;
  std::memcpy(&total, &host->TotalItem, sizeof total);
  std::memcpy(&itemDiscount, &host->DescontoItem, sizeof itemDiscount);

  const std::string price = Digits(item.precoUnitario, 9, 3);
  const std::string quantity = Digits(item.quantidade, 7, 3);
  const std::string discount = Digits(itemDiscount, 10, 2);
  const std::string code = CodeField(item.codigo);
  // Digits gives an empty string for a value outside its field, so an empty string here means
  // refusal and not zero.
  if (price.empty() || quantity.empty() || discount.empty()) {
    return refuse("VendeItem: quantidade, preco ou desconto fora do campo");
  }
  if (item.unidade.size() > 2) return refuse("VendeItem: unidade longa demais");
  if (code.empty()) return refuse("VendeItem: codigo longo demais");
  std::string name = item.nome;
  // A name that starts with ten dots is replaced by a generic one. The cut to 51 characters comes
  // before MaskTotal, so masking sees only what will be printed.
  if (name.compare(0, 10, "..........") == 0) name = "Produto";
  if (name.size() > kNameLimit) name.resize(kNameLimit);
  name = fiscal::MaskTotal(name);

  char unit[4];
  // The unit always takes two places: "K" becomes "K " and an empty unit becomes two spaces. The
  // length test above keeps it within the buffer.
  std::snprintf(unit, sizeof unit, "%-2s", item.unidade.c_str());
  std::string params = TaxCode(item.aliquota) + price + quantity + discount + "0000000000" +
                       std::string(22, '0') + unit + code;
  // Code and name each end in a zero byte. push_back is needed because appending the literal "\0"
  // would add nothing.
  params.push_back('\0');
  params += name;
  params.push_back('\0');

  // Without the subtotal before it, a sale whose answer went astray could not
  // be told from one the printer never took: nothing is sent.
  const auto before = subtotal();
  if (!before) return DRVRET_ERRO;
  const bool sold = document(kCmdSellItem, params, kItemMs, [&] {
    const auto now = subtotal();
    // With 10.00 before and an item of 2.50, only 12.50 confirms the sale. The second test keeps
    // an unmoved subtotal from passing, so an item with total 0 cannot be confirmed once its
    // answer is lost.
    return now && Near(*now, *before + total) && !Near(*now, *before);
  });
  if (!sold) return DRVRET_ERRO;
  // Counted once the printer has it.
  ++itemCount_;
  lastItemTotal_ = total;
  return 0;
}

// The amount handed back is the total remembered from the last sale. It is set to 0 before the
// command and filled in only after success, so a failure after that point never shows a cancelled
// amount.
std::int32_t Mp2550::CancelaItem(double* out) {
  const auto before = subtotal();
  if (!before) return DRVRET_ERRO;
  if (*before == 0) return DRVRET_BLOQUEADO;
  const double zero = 0;
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  const double last = lastItemTotal_;
  const bool done = document(kCmdCancelLastItem, {}, kCancelItemMs, [&] {
    const auto now = subtotal();
    return now && Near(*now, *before - last) && !Near(*now, *before);
  });
  if (!done) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &last, sizeof last);
  // A second cancellation in a row would report 0. It could not be confirmed after a lost answer
  // either, as no subtotal is both equal to the old one and different from it.
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t Mp2550::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("CancelaItemNumero sem item");
  // The item number goes out as four digits, 7 as "0007", so a larger number would lengthen the
  // field.
  if (item.numItem > 9999) return refuse("CancelaItemNumero: numero fora do campo");
  char params[8];
  std::snprintf(params, sizeof params, "%04u", static_cast<unsigned>(item.numItem));
  return link_.execute(kCmdCancelItem, params, kCancelItemMs) && link_.waitReady(kCancelItemMs)
             ? 0
             : DRVRET_ERRO;
}

std::int32_t Mp2550::DescontoItem(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("DescontoItem sem item");
  double discount = 0;
  std::memcpy(&discount, &host->DescontoItem, sizeof discount);
  const std::string amount = Digits(discount, 8, 2);
  if (item.numItem > 999 || amount.empty()) return refuse("DescontoItem: campo fora da faixa");
  char number[8];
  // The letter D comes first, then the item number in three digits: item 12 gives "D012", followed
  // by the amount.
  std::snprintf(number, sizeof number, "D%03u", static_cast<unsigned>(item.numItem));
  const std::string params = number + amount;
  return link_.execute(kCmdItemDiscount, params, kCancelItemMs) && link_.waitReady(kCancelItemMs)
             ? 0
             : DRVRET_ERRO;
}

std::int32_t Mp2550::CancelaCupom(double* out) {
  if (!link_.readStatus()) return DRVRET_ERRO;
  // Estado reads this same bit as a sale in progress. Without it there is no coupon to cancel, and
  // the host is told so before anything is sent.
  if ((link_.st1() & 0x02) == 0) return DRVRET_BLOQUEADO;
  // The amount to hand back must be read now, since the cancelled coupon no longer has it.
  const auto sub = subtotal();
  if (!sub) return DRVRET_ERRO;
  line_.setTextMode(false);
  firstPaymentIndex_ = 0;
  lastDocument_ = kLastNone;
  const bool done = document(kCmdCancelCoupon, {}, kDocumentMs, [&] {
    std::uint8_t flags = 0;
    return link_.readVariable(kVarFlags, 1, &flags) && (flags & kFlagCouponOpen) == 0;
  });
  if (!done) return DRVRET_ERRO;
  close_ = {};
  itemCount_ = 0;
  lastItemTotal_ = 0;
  if (out != nullptr) std::memcpy(out, &*sub, sizeof *sub);
  return 0;
}

// A payment the printer refuses ends the close with -1 and leaves the coupon
// open: the rest is never paid on another register behind the host's back.
// A retry of the same close goes on after what the printer took.
std::int32_t Mp2550::FechaCupom(const FISCAL_VENDA* record) {
  // The close runs in stages: check the total, start the closing, pay, fill up a shortfall, end
  // the coupon. close_ records how far the printer got, so each failure can simply return and a
  // repeated call picks up from there.
  fiscal::Sale sale;
  if (fiscal::readSale(record, kFooterLines, &sale, fiscal::MessageLines::kToNullOrEmpty) != 0)
    return refuse("FechaCupom sem venda");
  // The sale's total already includes discount and surcharge, while the printer's subtotal does
  // not yet. A total of 95.00 with a discount of 5.00 is therefore compared with 100.00.
  const double expected = KXAUX_AjustaDecimais(sale.total + sale.desconto - sale.acrescimo);
  const auto sub = subtotal();
  if (!sub) return DRVRET_ERRO;
  std::uint8_t flags = 0;
  const auto coo = readCoo();
  if (!coo || !link_.readVariable(kVarFlags, 1, &flags)) return DRVRET_ERRO;
  // The COO ties the saved progress to one coupon. Progress left from another coupon, or from one
  // no longer open, is dropped and the close starts anew.
  const bool resume = close_.active && close_.coo == *coo && (flags & kFlagCouponOpen) != 0;
  if (!resume) {
    // Compared only on a fresh close: on a retry the closing and any payments taken have already
    // changed the subtotal.
    if (!Near(KXAUX_AjustaDecimais(*sub), expected)) {
      link_.setErrorNumber(kErrSync);
      logError("Sincronismo PDV: %.2lf DRV: %.2lf", expected, *sub);
      return DRVRET_ERRO;
    }
    close_ = {};
    close_.active = true;
    close_.coo = *coo;
    firstPaymentIndex_ = 0;
    lastDocument_ = kLastNone;
  }

  // The printer's own flag decides this, so a closing that was started in an earlier attempt is
  // not started twice.
  if ((flags & kFlagClosing) == 0) {
    const double adjustment = KXAUX_AjustaDecimais(sale.acrescimo - sale.desconto);
    const std::string amount = Digits(std::fabs(adjustment), 14, 2);
    if (amount.empty()) return refuse("FechaCupom: desconto fora do campo");
    // A surcharge is sent as "a" and a discount as "d". No adjustment at all goes as "d" with a
    // zero amount.
    const std::string params = (adjustment > 0 ? "a" : "d") + amount;
    const bool started = document(kCmdStartClosing, params, kDocumentMs, [&] {
      std::uint8_t f = 0;
      return link_.readVariable(kVarFlags, 1, &f) && (f & kFlagClosing) != 0;
    });
    if (!started) return DRVRET_ERRO;
  }
  // The amount due is fixed once, after the adjustment has been applied. Reading it again on a
  // retry would give only what is left after the payments.
  if (!close_.started) {
    const auto remaining = subtotal();
    if (!remaining) return DRVRET_ERRO;
    close_.toPay = *remaining + close_.paid;
    close_.started = true;
  }

  // If the second of three payments fails, paymentsDone is 1 and the retry begins at the second.
  // This relies on the host sending the same list again.
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    const unsigned index = paymentIndex(p.modalidade, p.subModalidade);
    const std::string amount = Digits(p.valor, 14, 2);
    if (amount.empty()) return refuse("FechaCupom: pagamento fora do campo");
    char head[4];
    std::snprintf(head, sizeof head, "%02u", index);
    std::string params = head + amount;
    if (!p.complemento.empty()) params += p.complemento;
    // The printer's subtotal stops at 0: a payment with change leaves 0.
    const double remainingAfter = std::max(close_.toPay - close_.paid - p.valor, 0.0);
    // With 95.00 due and a first payment of 50.00, a lost answer is accepted as paid only if the
    // subtotal now reads 45.00.
    const bool paid = document(kCmdPayment, params, kDocumentMs, [&] {
      const auto now = subtotal();
      return now && Near(*now, remainingAfter);
    });
    logTrace("Executou=%d", link_.executed() ? 1 : 0);
    if (!paid) return DRVRET_ERRO;
    close_.paid = KXAUX_AjustaDecimais(close_.paid + p.valor);
    ++close_.paymentsDone;
    // The register of the first payment is kept in close_, so it survives a retry that skips that
    // payment.
    if (close_.firstIndex == 0) close_.firstIndex = index;
  }

  // Reached only when the printer took all the host's payments. If they add up to less than is
  // due, say 90.00 of 95.00, the missing 5.00 goes to payment 01. Payments with change skip this.
  if (close_.paid < close_.toPay - kTolerance) {
    const double rest = KXAUX_AjustaDecimais(close_.toPay - close_.paid);
    const bool filled = document(kCmdPayment, "01" + Digits(rest, 14, 2), kDocumentMs, [&] {
      const auto now = subtotal();
      return now && Near(*now, 0);
    });
    if (!filled) return DRVRET_ERRO;
    // Recorded as fully paid, so that a retry after a failed ending does not send the rest a
    // second time.
    close_.paid = close_.toPay;
    if (close_.firstIndex == 0) close_.firstIndex = 1;
  }

  // A number given with the sale replaces the one from the opening; otherwise that earlier one is
  // printed.
  if (!sale.idConsumidor.empty()) {
    char formatted[32] = {};
    KXAUX_FormataCPFCNPJ(formatted, sale.idConsumidor.c_str());
    cpf_ = formatted;
  }
  std::string footer;
  if (!cpf_.empty()) footer += "CNPJ/CPF: " + cpf_ + "\r\n";
  for (const std::string& line : sale.mensagens) footer += fiscal::MaskTotal(line) + "\r\n";
  const std::uint32_t couponCoo = close_.coo;
  // The COO must still be this coupon's and the open flag gone, so a later document cannot be
  // mistaken for its ending.
  const bool ended = document(kCmdEndCoupon, footer, kDocumentMs, [&] {
    std::uint8_t f = 0;
    const auto now = readCoo();
    return now && *now == couponCoo && link_.readVariable(kVarFlags, 1, &f) &&
           (f & kFlagCouponOpen) == 0;
  });
  if (!ended) return DRVRET_ERRO;
  // Copied out before close_ is wiped, and only for a coupon that really ended.
  firstPaymentIndex_ = close_.firstIndex;
  close_ = {};
  lastItemTotal_ = 0;
  itemCount_ = 0;
  lastDocument_ = sale.vinculado ? kLastCoupon : kLastNone;
  return 0;
}

// The choice falls through in order: the forced default, payment 1 for modality 0, then either the
// configured map or the names bound by namePayment, and last the default again.
unsigned Mp2550::paymentIndex(std::int32_t modality, std::int32_t subModality) const {
  if (usarApenasPadrao_) return modPadrao_;
  if (modality == 0) return 1;
  if (mapeiaModalidade_) {
    if (subModality != 0) {
      // Modality and submodality share one number: 3 and 2 give 3 * 256 + 2 = 770. Entries with a
      // zero low byte name no submodality and are passed over in this exact search.
      const std::int32_t wanted = modality * 256 + subModality;
      for (std::size_t i = 0; i < kMappingEntries; ++i) {
        if ((mapeamento_[i] & 0xFF) != 0 && mapeamento_[i] == wanted) {
          return static_cast<unsigned>(mapeamentoEcf_[i]);
        }
      }
    }
    // With no exact entry, the first one of the same modality serves, whatever its submodality:
    // both 768 and 770 divide down to 3.
    for (std::size_t i = 0; i < kMappingEntries; ++i) {
      if (mapeamento_[i] / 256 == modality) return static_cast<unsigned>(mapeamentoEcf_[i]);
    }
    return modPadrao_;
  }
  // Cut to one byte because namePayment stores the bound values that way; otherwise larger numbers
  // would never match.
  const auto m = static_cast<std::uint8_t>(modality);
  const auto s = static_cast<std::uint8_t>(subModality);
  for (std::size_t i = 0; i < kPaymentNames; ++i) {
    if (boundModality_[i] == m && boundSubtype_[i] == s) return static_cast<unsigned>(i + 1);
  }
  // The looser search, by modality alone, runs from the last name down and stops before the first,
  // so it never yields payment 1.
  for (std::size_t i = kPaymentNames; i-- > 1;) {
    if (boundModality_[i] == m) return static_cast<unsigned>(i + 1);
  }
  return modPadrao_;
}

// Ties a host modality to a name the printer already holds; nothing is sent to the printer. A null
// record drops all the ties, and a name that is not found changes nothing, yet the answer is still
// true.
bool Mp2550::namePayment(const FISCAL_NOMEPAGAMENTO* name) {
  if (name == nullptr) {
    boundModality_.fill(0);
    boundSubtype_.fill(0);
    return true;
  }
  FISCAL_NOMEPAGAMENTO n{};
  std::memcpy(&n, name, sizeof n);
  // strnlen stops at the field's end, so a name that fills it without a terminating zero is still
  // read correctly.
  const std::string wanted(n.Nome, strnlen(n.Nome, sizeof n.Nome));
  auto upper = [](std::string s) {
    // The cast to unsigned char is required: toupper is undefined for the negative values that
    // accented letters can have in a plain char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (std::size_t i = 0; i < kPaymentNames; ++i) {
    if (!paymentNames_[i].empty() && upper(paymentNames_[i]) == upper(wanted)) {
      boundModality_[i] = static_cast<std::uint8_t>(n.Modalidade & 0xFF);
      boundSubtype_[i] = static_cast<std::uint8_t>(n.SubModalidade & 0xFF);
      break;
    }
  }
  return true;
}

}  // namespace kx::ecfmp2550
