// The fiscal coupon: opening with the consumer block, items, cancellations
// and the close with its discount, payments and closing text. A request
// whose answer is lost may still have run on the printer: before failing,
// the registers tell whether it did, so the host never repeats what the
// printer took.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fs600_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecffs600 {
namespace {

// These widths cap the texts copied from the host record, or, for code and unit, are the longest
// value VendeItem accepts. They count bytes of the string, which is what size() and resize() work
// on.
constexpr std::size_t kCpfColumns = 20;
constexpr std::size_t kNameColumns = 30;
constexpr std::size_t kAddressColumns = 79;
constexpr std::size_t kSalespersonColumns = 20;
constexpr std::size_t kDescriptionColumns = 50;
constexpr std::size_t kCodeWidth = 14;
constexpr std::size_t kUnitWidth = 3;
constexpr std::size_t kComplementMax = 80;
constexpr std::size_t kMessageColumns = 48;
constexpr int kMessages = 6;
constexpr int kErrPaidInFull = 119;
// Each limit is the largest integer that fits the number of digits in its name. It is compared
// after scaling, so kLimit7 with three decimals allows a quantity up to 9999.999.
constexpr std::int64_t kLimit7 = 9999999;
constexpr std::int64_t kLimit8 = 99999999;
constexpr std::int64_t kLimit11 = 99999999999LL;
constexpr std::int64_t kLimit12 = 999999999999LL;

// A value in `digits` zero-padded digits with `decimals` decimals, or empty
// when it does not fit (the printer would read the next field shifted).
std::string Digits(double value, int digits, int decimals, std::int64_t limit) {
  // Scaling comes before rounding, so the decimals end up in the integer: 5.50 with 8 digits and 2
  // decimals becomes 550 and then "00000550".
  const std::int64_t scaled = std::llround(value * std::pow(10.0, decimals));
  // NaN compares false with 0, so the negated test turns it away together with the negative
  // values; a plain value < 0 would let it through.
  if (!(value >= 0) || scaled < 0 || scaled > limit) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(scaled));
  return text;
}

// The sixteen consecutive characters '0' to '?' map to 00 to 15 by their distance from '0', so ':'
// gives "10". 'I' and 'N' have fixed codes, and anything else falls back to 17.
std::string TaxCode(char aliquota) {
  unsigned code = 17;
  if (aliquota >= '0' && aliquota <= '?') {
    code = static_cast<unsigned>(aliquota - '0');
  } else if (aliquota == 'I') {
    code = 19;
  } else if (aliquota == 'N') {
    code = 21;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%02u", code);
  return text;
}

std::string Cut(std::string text, std::size_t columns) {
  if (text.size() > columns) text.resize(columns);
  return text;
}

// A null target is allowed and ignored. The bytes are copied, so the host's address need not be
// aligned for a double.
void Put(double* out, double value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
}

}  // namespace

// A register that can't be read counts as "not this kind", even when asked for kDocNone. Callers
// settling a lost answer therefore keep reporting the failure unless the printer positively
// confirms.
bool Fs600::documentOpen(long long kind) {
  const auto open = number(kRegOpenDocument);
  return open && *open == kind;
}

// Starts the coupon state that the later calls build on. The consumer block is kept because
// openNonFiscal sends it again on the linked receipt, and the salesperson is only stored here:
// FechaCupom prints it in the closing text.
std::int32_t Fs600::AbreCupom(const FISCAL_CUPOM* coupon) {
  cpf_.clear();
  consumerName_.clear();
  consumerAddress_.clear();
  salesperson_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c;
    std::memcpy(&c, coupon, sizeof c);
    salesperson_ = daruma::TranslatePrint(fiscal::hostText(c.Vendedor, kSalespersonColumns));
    // The name and address are read only when an identification is given; without one all three
    // consumer fields stay empty.
    if (c.IdConsumidor != nullptr) {
      cpf_ = daruma::TranslatePrint(fiscal::hostText(c.IdConsumidor, kCpfColumns));
      consumerName_ = daruma::TranslatePrint(fiscal::hostText(c.NomeConsumidor, kNameColumns));
      consumerAddress_ =
          daruma::TranslatePrint(fiscal::hostText(c.EnderecoConsumidor, kAddressColumns));
    }
  }
  commands_.closePending();
  // Cleared before the command goes out, so a failed opening leaves nothing of the previous coupon
  // behind: no pending item, no half-done close and no payment for a linked receipt.
  lastItemValue_ = 0;
  firstPaymentAmount_ = 0;
  firstPaymentRegister_ = 0;
  itemCount_ = 0;
  coo_ = 0;
  subtotal_ = 0;
  subtotalKnown_ = true;
  unsettled_.reset();
  close_ = {};
  const char mark = static_cast<char>(kFieldMark);
  // Each field ends with its mark even when empty, so a coupon without consumer sends three marks
  // in a row and the positions stay fixed.
  const std::string data = cpf_ + mark + consumerName_ + mark + consumerAddress_ + mark;
  if (!link_.command('F', kOpenCoupon, data, kOpenCouponMs)) {
    // Opened although the answer was lost: an empty coupon is open now.
    const int error = link_.errorCode();
    // The registers are asked only when the outcome is unknown. The open document must be a coupon
    // with a total of zero, as a coupon with sales on it is not the one just requested. Any failed
    // read along this chain leaves coo empty and the first error is put back.
    const auto total =
        error == kErrUnknown && documentOpen(kDocCoupon) ? number(kRegDocumentTotal) : std::nullopt;
    const auto coo = total && *total == 0 ? number(kRegCoo) : std::nullopt;
    if (!coo) {
      link_.setErrorCode(error);
      return DRVRET_ERRO;
    }
    link_.setErrorCode(kNoError);
    coo_ = static_cast<std::uint32_t>(*coo);
    subtotal_ = 0;
    return 0;
  }
  // A field without digits gives 0, which FechaCupom takes as the sign to read the number from its
  // own answer.
  coo_ = static_cast<std::uint32_t>(std::strtoul(link_.answerField(9, 14).c_str(), nullptr, 10));
  subtotal_ = 0;
  return 0;
}

// Works out the line total and discount and writes both back into the host's record. The discount
// is per unit: 2 at 5.50 with 0.50 off gives a discount of 1.00 and a total of 10.00.
std::int32_t Fs600::CalculaItem(FISCAL_ITEM* host) {
  if (host == nullptr) return refuse("CalculaItem sem item");
  fiscal::Item item;
  fiscal::readItem(host, &item);
  double total = KXAUX_TruncaDecimaisCasas(item.precoUnitario * item.quantidade, 2);
  double discount = 0;
  // A unit discount of 0.001 or less counts as none, and DescontoItem is then written as 0.
  if (item.desconto > 0.001) {
    discount = KXAUX_TruncaDecimaisCasas(item.desconto * item.quantidade, 2);
    total -= discount;
  }
  // The results are copied as bytes to their offsets, so the record may sit at any address the
  // host chose.
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, TotalItem), &total,
              sizeof total);
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, DescontoItem), &discount,
              sizeof discount);
  return 0;
}

std::int32_t Fs600::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("VendeItem sem item");
  CalculaItem(host);
  // Read a second time because CalculaItem has just written the total and discount into the
  // record; the first copy still holds what the host passed.
  fiscal::readItem(host, &item);

  // Every field must fit its width, or the printer reads the fields shifted.
  std::string code = item.codigo;
  if (settings_.vendeEan && !item.codigoEan.empty()) code = item.codigoEan;
  code = daruma::TranslatePrint(code);
  const std::string unit = daruma::TranslatePrint(item.unidade);
  const std::string quantity = Digits(item.quantidade, 7, 3, kLimit7);
  const std::string price = Digits(item.precoUnitario, 8, 2, kLimit8);
  const std::string discount = Digits(item.descontoItem, 11, 2, kLimit11);
  // The %14s and %-3s below pad but never shorten, so a longer code or unit would push the
  // following fields along. They are refused, while the description is simply cut.
  if (code.size() > kCodeWidth || unit.size() > kUnitWidth || quantity.empty() || price.empty() ||
      discount.empty()) {
    return refuse("VendeItem: campo fora da faixa");
  }
  const std::string description =
      fiscal::MaskTotal(daruma::TranslatePrint(Cut(std::string(item.nome), kDescriptionColumns)));
  char head[96];
  // The fixed part is 48 characters: 2 tax, 7 quantity, 8 price, the "1", 11 discount, 2
  // description length, 14 code and 3 unit. Two units at 5.50 with tax '0' and no discount start
  // "00" "0002000" "00000550" "1" "00000000000". The length must be that of the translated
  // description, which is what follows.
  std::snprintf(head, sizeof head, "%s%s%s1%s%02u%14s%-3s", TaxCode(item.aliquota).c_str(),
                quantity.c_str(), price.c_str(), discount.c_str(),
                static_cast<unsigned>(description.size()), code.c_str(), unit.c_str());
  const std::string data = head + description + static_cast<char>(kFieldMark);
  const double total = KXAUX_AjustaDecimaisCasas(item.totalItem, 2);
  // An earlier item in doubt is resolved before anything new is sent. 1 means it was this same
  // item and is now counted, so sending it would sell it twice; -1 means the doubt remains and
  // nothing may be sent yet.
  switch (settleItem(&data)) {
    case 1:
      return 0;
    case -1:
      return DRVRET_NAOPRONTO;
    default:
      break;
  }
  if (!link_.command('F', kSellItem, data, kSellItemMs)) {
    const int error = link_.errorCode();
    // Without a known subtotal there is no expected total to compare with, so the lost answer is
    // then reported as a plain failure.
    const bool unknown = error == kErrUnknown && subtotalKnown_;
    const auto after = unknown ? number(kRegDocumentTotal) : std::nullopt;
    // The register is in cents. With a subtotal of 11.00 and an item of 8.00, only a reading of
    // 1900 proves that the item was taken.
    if (!(after && *after == std::llround((subtotal_ + total) * 100))) {
      // Only an unreadable total leaves the item in doubt. A total that was read and doesn't match
      // shows it was not sold, so the host can simply send it again.
      if (unknown && !after) unsettled_ = UnsettledItem{data, total};
      link_.setErrorCode(error);
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorCode(kNoError);
  }
  ++itemCount_;
  lastItemValue_ = total;
  subtotal_ += total;
  return 0;
}

// Resolves an item whose sale could be neither confirmed nor ruled out. Returns 1 when it was
// taken and equals the item being sent again, 0 when nothing is in doubt any more, and -1 when the
// printer gave no clear result; unsettled_ is then kept for the next call.
int Fs600::settleItem(const std::string* again) {
  if (!unsettled_) return 0;
  const auto now = number(kRegDocumentTotal);
  if (!now) return -1;
  const UnsettledItem item = *unsettled_;
  // The total does not include the item, so the printer never took it and there is nothing to
  // undo.
  if (*now != std::llround((subtotal_ + item.total) * 100)) {
    unsettled_.reset();
    return 0;
  }
  // The whole request is compared, so a retry is recognised only if every field is the same. The
  // item then enters the count and subtotal here, as VendeItem returns without doing so.
  if (again != nullptr && *again == item.data) {
    unsettled_.reset();
    ++itemCount_;
    lastItemValue_ = item.total;
    subtotal_ += item.total;
    return 1;
  }
  // The host was told it failed and goes on without it: it goes.
  if (!link_.command('F', kCancelItem, "000", kCancelItemMs)) return -1;
  // The count and subtotal never included this item, so cancelling it on the printer brings the
  // two sides back in line without touching them.
  unsettled_.reset();
  return 0;
}

std::int32_t Fs600::CancelaItem(double* out) {
  Put(out, 0);
  // "000" cancels the last item on the printer. An item in doubt must be settled first, or it
  // would be the one cancelled instead of the one the host means.
  if (settleItem(nullptr) < 0) return DRVRET_ERRO;
  if (!link_.command('F', kCancelItem, "000", kCancelItemMs)) return DRVRET_ERRO;
  Put(out, lastItemValue_);
  subtotal_ -= lastItemValue_;
  lastItemValue_ = 0;
  return 0;
}

std::int32_t Fs600::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("CancelaItemNumero sem item");
  if (settleItem(nullptr) < 0) return DRVRET_ERRO;
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(item.numItem % 1000));
  if (!link_.command('F', kCancelItem, number, kCancelItemMs)) return DRVRET_ERRO;
  // The value of the cancelled item is not known here, so subtotal_ no longer follows the printer.
  // VendeItem stops settling lost answers by the total until AbreCupom starts a new coupon.
  subtotalKnown_ = false;
  return 0;
}

// Goes by what the printer says is open, not by the driver's own state. Coupons and non-fiscal
// receipts are cancelled by command, linked receipts and reports are only closed, and with nothing
// open, or an unreadable register, the call fails.
std::int32_t Fs600::CancelaCupom(double* out) {
  Put(out, 0);
  if (!link_.status()) return DRVRET_ERRO;
  const long long kind = number(kRegOpenDocument).value_or(kDocNone);
  if (kind == kDocCoupon || kind == kDocNonFiscalReceipt) {
    if (!link_.command('F', kind == kDocCoupon ? kCancelCoupon : kCancelNonFiscal,
                       std::string_view{}, kCancelMs)) {
      return DRVRET_ERRO;
    }
    Put(out, std::strtod(link_.answerField(21, 32).c_str(), nullptr) / 100.0);
  } else if (kind == kDocLinkedReceipt || kind == kDocReport) {
    commands_.closePending();
  } else {
    return DRVRET_ERRO;
  }
  itemCount_ = 0;
  lastItemValue_ = 0;
  unsettled_.reset();
  // Dropping the close progress matters: otherwise the next FechaCupom would resume the close of
  // the cancelled coupon and skip its total and first payments.
  close_ = {};
  return 0;
}

// Closes in three stages: total with discount, payments, closing text. close_ records how far it
// got and survives a failed return, so the host repeats the call to continue. The retry must bring
// the same payments in the same order, because progress is kept as an index into them.
std::int32_t Fs600::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, 0, &sale) != 0) return refuse("FechaCupom sem venda");
  // Every amount must fit its digits before anything is sent.
  const std::string discount = Digits(sale.desconto, 12, 2, kLimit12);
  bool fits = !discount.empty();
  for (const auto& p : sale.pagamentos) {
    // The register sent is modalidade + 1 in two digits, so 98 is the highest that fits.
    fits =
        fits && p.modalidade >= 0 && p.modalidade < 99 && !Digits(p.valor, 12, 2, kLimit12).empty();
  }
  if (!fits) return refuse("FechaCupom: valor fora da faixa");
  // An item the host believes failed must not end up in the total. On a resumed close this was
  // already done by the first attempt.
  if (!close_.active && settleItem(nullptr) < 0) return DRVRET_NAOPRONTO;
  if (itemCount_ == 0 && !close_.active) return DRVRET_BLOQUEADO;
  // A retry of a close that stopped half way goes on where it stopped.
  if (!close_.active) {
    close_ = {};
    close_.active = true;
    close_.document = coo_;
    firstPaymentAmount_ = 0;
    firstPaymentRegister_ = 0;
  }
  if (!close_.totalled) {
    if (!link_.command('F', kTotalCoupon, "1" + discount, kTotalCouponMs)) {
      const int error = link_.errorCode();
      // 114: the printer totalled it already (the answer of an earlier try was lost).
      if (!(error == 114 && documentOpen(kDocCoupon))) {
        link_.setErrorCode(error);
        return DRVRET_NAOPRONTO;
      }
      link_.setErrorCode(kNoError);
    }
    close_.totalled = true;
  }
  // Payments already taken are skipped: with paymentsDone at 1, a retry starts with the second
  // one.
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    char reg[16];
    std::snprintf(reg, sizeof reg, "%02d", static_cast<int>(p.modalidade + 1));
    const std::string complement =
        Cut(fiscal::MaskTotal(daruma::TranslatePrint(p.complemento)), kComplementMax);
    const std::string data =
        reg + Digits(p.valor, 12, 2, kLimit12) + complement + static_cast<char>(kFieldMark);
    if (!link_.command('F', kPayment, data, kPaymentMs)) {
      // A payment whose answer was lost and that the printer now refuses
      // because the coupon is paid in full was taken: it is not paid twice.
      const int error = link_.errorCode();
      // The refusal counts as proof only for the payment left in doubt by the previous try, and
      // only if it is the last one, since a coupon already paid in full leaves no room for further
      // payments.
      const bool taken =
          error == kErrPaidInFull && close_.paymentInDoubt == i && i + 1 == sale.pagamentos.size();
      if (!taken) {
        if (error == kErrUnknown) close_.paymentInDoubt = i;
        return DRVRET_ERRO;
      }
      link_.setErrorCode(kNoError);
    }
    // The first payment other than index 0 (cash) is kept for the linked receipt. A payment of
    // 19.00 with modalidade 1 leaves register 2 and 19.00 for openNonFiscal.
    if (p.modalidade != 0 && firstPaymentRegister_ == 0) {
      firstPaymentRegister_ = p.modalidade + 1;
      firstPaymentAmount_ = p.valor;
    }
    close_.paymentsDone = i + 1;
  }
  std::string text(1, sale.vinculado ? '1' : '0');
  if (!salesperson_.empty()) text += "Vendedor: " + salesperson_ + "\r\n";
  // Null entries are skipped; an empty one is an empty line.
  FISCAL_VENDA head;
  std::memcpy(&head, record, sizeof head);
  for (int i = 0; i < kMessages; ++i) {
    if (head.Mensagem[i] == nullptr) continue;
    // The cut comes before the line end is added, so a long message can't lose its "\r\n" and run
    // into the next one.
    text += Cut(fiscal::MaskTotal(daruma::TranslatePrint(
                    fiscal::hostText(head.Mensagem[i], fiscal::kHostTextLimit))),
                kMessageColumns) +
            "\r\n";
  }
  text.push_back(static_cast<char>(kFieldMark));
  if (!link_.command('F', kEndCoupon, text, kEndCouponMs)) {
    // Ended although the answer was lost: no document is open and the
    // counter still names this coupon.
    const int error = link_.errorCode();
    const bool ended = error == kErrUnknown && documentOpen(kDocNone) &&
                       number(kRegCoo).value_or(0) == static_cast<long long>(close_.document);
    if (!ended) {
      link_.setErrorCode(error);
      return DRVRET_ERRO;
    }
    link_.setErrorCode(kNoError);
  } else if (coo_ == 0) {
    coo_ = static_cast<std::uint32_t>(std::strtoul(link_.answerField(9, 14).c_str(), nullptr, 10));
  }
  // coo_, the consumer block and the first payment stay as they are: AbreNaoFiscal needs them for
  // the linked receipt after the close.
  lastItemValue_ = 0;
  itemCount_ = 0;
  close_ = {};
  return 0;
}

}  // namespace kx::ecffs600
