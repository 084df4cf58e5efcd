// The fiscal coupon: opening, items with their discounts, cancellations and
// the close with its discount, payments, message and consumer. A command
// whose reply was lost on the line is looked up on the printer before the
// host is answered, so a retry never sells, discounts or pays twice.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/fiscal/item_totals.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/numbers.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

// Waiting times by kind of work: opening or cancelling a whole document gets 30 seconds, item and
// closing commands 5, plain queries 3.
constexpr std::uint32_t kDocumentMs = 30000;
constexpr std::uint32_t kItemMs = 5000;
constexpr std::uint32_t kShortMs = 3000;
constexpr std::size_t kMessageFields = 8;
constexpr std::size_t kMessageWidth = 79;

// Half a cent of tolerance absorbs the rounding of doubles, yet amounts one cent apart still
// differ.
bool sameAmount(double a, double b) { return std::fabs(a - b) < 0.005; }

// Copied as bytes because the host's pointer need not be aligned for a double; a null pointer
// means the host does not want the value.
void putDouble(double* out, double value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
}

}  // namespace

std::string TmFb::taxCode(char aliquota) const {
  if (aliquota == 'F') return "F";
  if (aliquota == 'I') return "I";
  if (aliquota < '0' || aliquota >= 'A') return "N";
  // '0' and '1' both stand for the first entry, and '3' for entry 2. Characters outside the range
  // were already answered with "N" above.
  const std::size_t entry = aliquota == '0' ? 0 : static_cast<std::size_t>(aliquota - '1');
  const std::string& code = taxTable_[entry].code;
  // An entry the table left blank falls back to a fixed code, so the sale does not go out with an
  // empty tax field.
  return code.empty() ? "Ta" : code;
}

void TmFb::setConsumer(const std::string& id, const std::string& name, const std::string& address) {
  // Each part is cut to its field's length: 20 for the id and 40 for the name and each address
  // part, so an address is kept up to 80 characters.
  consumerId_ = id.substr(0, 20);
  consumerName_ = name.substr(0, 40);
  consumerAddress1_ = address.substr(0, 40);
  // Part 2 goes on where part 1 stopped: an address of 41 to 79 characters
  // prints once, not overlapping.
  consumerAddress2_ = address.size() > 40 ? address.substr(40, 40) : std::string();
}

std::int32_t TmFb::AbreCupom(const FISCAL_CUPOM* coupon) {
  salesperson_.clear();
  setConsumer({}, {}, {});
  if (coupon != nullptr) {
    FISCAL_CUPOM c;
    std::memcpy(&c, coupon, sizeof c);
    salesperson_ = std::string(fiscal::hostText(c.Vendedor, 20));
    // Name and address count only together with an id; without one the consumer set above stays
    // empty.
    if (c.IdConsumidor != nullptr) {
      setConsumer(std::string(fiscal::hostText(c.IdConsumidor, 20)),
                  std::string(fiscal::hostText(c.NomeConsumidor, 40)),
                  std::string(fiscal::hostText(c.EnderecoConsumidor, fiscal::kHostTextLimit)));
    }
  }
  // The totals of the last coupon are cleared before the command goes out. After a failed opening
  // FechaCupom therefore finds no items and answers that it is blocked.
  lastItemTotal_ = 0;
  itemCount_ = 0;
  lastItemNumber_ = 0;
  subtotalCents_ = 0;
  close_ = {};
  forgetLinked();
  fields().clear();
  fields().add("0");
  fields().add("0");
  if (run(0x0A01, 0, kDocumentMs)) return 0;
  // Only a lost reply is looked up; a refusal has a positive error and fails at once. If the
  // printer now has a coupon open, the opening did happen.
  if (link_.lastError() < 0 && documentIs(1)) return 0;
  return DRVRET_ERRO;
}

std::int32_t TmFb::CalculaItem(FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  FISCAL_ITEM copy;
  std::memcpy(&copy, item, sizeof copy);
  // Worked out here without the printer, by the same function VendeItem uses, so both arrive at
  // the same total and discount.
  const fiscal::ItemTotals totals =
      fiscal::TruncatingItemTotals(copy.Quantidade, copy.PrecoUnitario, copy.Desconto);
  copy.TotalItem = totals.total;
  copy.DescontoItem = totals.discount;
  std::memcpy(item, &copy, sizeof copy);
  return 0;
}

std::int32_t TmFb::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  const fiscal::ItemTotals totals =
      fiscal::TruncatingItemTotals(item.quantidade, item.precoUnitario, item.desconto);
  double price = item.precoUnitario;
  double discount = totals.discount;
  // With item discounts switched off, the discount goes into the price: 10.00 less 1.00 is sold at
  // 9.00 and no discount command follows.
  if (item.desconto > 0.001 && semDesconto_) {
    price = KXAUX_AjustaDecimais(item.precoUnitario - item.desconto);
    discount = 0;
  }
  const bool ean = vendeEan_ && !item.codigoEan.empty();
  const std::string description =
      fiscal::FoldAccents(fiscal::MaskTotal(item.nome.substr(0, 259), fiscal::Backslash::kSlash));
  fields().clear();
  fields().add(ean ? item.codigoEan : item.codigo);
  fields().add(description);
  fields().add(amountField(item.quantidade, 7, 3));
  fields().add(item.unidade);
  fields().add(amountField(price, 8, 2));
  fields().add(taxCode(item.aliquota));
  if (run(0x0A02, 0, kItemMs)) {
    lastItemNumber_ = static_cast<std::uint32_t>(link_.number(1));
  } else {
    if (link_.lastError() >= 0) return DRVRET_ERRO;
    // The reply was lost: the printer's last item number says whether it sold.
    const std::int32_t code = link_.lastError();
    // The query below overwrites the link's error, so code and text are saved to be given back to
    // the host if the item was not sold.
    const std::string text = link_.lastErrorText();
    fields().clear();
    // Item numbers rise with the sales. If the last known was 4, an answer of 5 means the item was
    // taken and 4 means it was not. No answer counts as not sold.
    if (!link_.execChecked(0x0903, 0, kShortMs) ||
        static_cast<std::uint32_t>(link_.number(1)) <= lastItemNumber_) {
      link_.setLastError(code, text);
      return DRVRET_ERRO;
    }
    lastItemNumber_ = static_cast<std::uint32_t>(link_.number(1));
  }
  // Taken: it counts from here, whatever its discount does.
  ++itemCount_;
  // The subtotal is kept in whole cents, with quantities in thousandths and fractions cut off: 1.5
  // at 3.33 gives 1500 * 333 / 1000 = 499 cents. Later lookups compare the printer's subtotal with
  // this figure.
  const long long quantity = std::llround(item.quantidade * 1000);
  const long long cents = std::llround(price * 100);
  subtotalCents_ += quantity * cents / 1000;
  lastItemTotal_ = totals.total + discount;
  if (discount > 0.001) {
    const long long discountCents = std::llround(discount * 100);
    bool taken = false;
    // A discount lost on the line is looked up on the subtotal; one that
    // never reached the printer goes once more before the item is given up.
    for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
      fields().clear();
      fields().add(amountField(discount, 11, 2));
      taken = run(0x0A04, 4, kItemMs);
      // A refusal ends the loop at once; only a lost reply is worth a lookup and a second attempt.
      if (taken || link_.lastError() >= 0) break;
      const std::int32_t code = link_.lastError();
      const std::string text = link_.lastErrorText();
      const auto now = subtotalNow();
      if (!now) {
        link_.setLastError(code, text);
        break;
      }
      // With 10.00 sold and a discount of 1.00, a subtotal of 9.00 means it was taken and 10.00
      // that it never arrived, so it is sent again. Another figure cannot be explained by either
      // case and ends the attempts.
      taken = sameAmount(*now, static_cast<double>(subtotalCents_ - discountCents) / 100.0);
      if (!taken && !sameAmount(*now, static_cast<double>(subtotalCents_) / 100.0)) {
        link_.setLastError(code, text);
        break;
      }
      link_.setLastError(code, text);
    }
    if (!taken) {
      const std::int32_t code = link_.lastError();
      const std::string text = link_.lastErrorText();
      fields().clear();
      fields().add(std::to_string(lastItemNumber_));
      // The item is taken back because the host asked for it with its discount. Our subtotal drops
      // only if the printer accepts the cancellation, so it keeps following the printer's.
      if (run(0x0A18, 4, kItemMs)) subtotalCents_ -= quantity * cents / 1000;
      // The host is told the sale failed: the item is not counted.
      --itemCount_;
      lastItemTotal_ = 0;
      // The host should see why the discount failed, not the outcome of the cancellation just
      // sent.
      link_.setLastError(code, text);
      return DRVRET_ERRO;
    }
    subtotalCents_ -= discountCents;
  }
  lastItemTotal_ = totals.total;
  return 0;
}

std::int32_t TmFb::CancelaItem(double* out) {
  // Zero means there is no last item to cancel. It is set to zero below after success, so a second
  // call in a row is blocked.
  if (lastItemTotal_ <= 0.001) return DRVRET_BLOQUEADO;
  // A first value from our own figures, replaced by the printer's amount once the cancellation has
  // succeeded.
  putDouble(out, lastItemTotal_);
  fields().clear();
  if (!run(0x0903, 0, kShortMs)) return DRVRET_ERRO;
  // The number is asked from the printer rather than taken from lastItemNumber_, then copied to a
  // string before the next command replaces the reply.
  const std::string number = std::to_string(link_.number(1));
  fields().clear();
  fields().add(number);
  if (!run(0x0A18, 4, kItemMs)) return DRVRET_ERRO;
  const double cancelled = link_.amount(2);
  putDouble(out, cancelled);
  subtotalCents_ -= std::llround(cancelled * 100);
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t TmFb::CancelaItemNumero(const FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  std::uint16_t number = 0;
  // Reads just the item number at its offset, as bytes, so the rest of the host's record is
  // neither used nor needs alignment.
  std::memcpy(&number,
              reinterpret_cast<const unsigned char*>(item) + offsetof(FISCAL_ITEM, NumItem),
              sizeof number);
  fields().clear();
  fields().add(std::to_string(number));
  if (!run(0x0A18, 4, kItemMs)) return DRVRET_ERRO;
  subtotalCents_ -= std::llround(link_.amount(2) * 100);
  return 0;
}

std::int32_t TmFb::CancelaCupom(double* out) {
  putDouble(out, 0);
  const std::int32_t state = ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_ERRO;
  if (state != TERMINAL_VENDAEMANDAMENTO) return DRVRET_BLOQUEADO;
  const auto status = readStatus();
  if (!status) return DRVRET_ERRO;
  double total = 0;
  bool ok = false;
  // ReadState only tells that some document is open; these bits tell which. The value 1 is the
  // coupon, whose total is read before cancelling. Other documents use another command and report
  // a total of 0.
  if ((status->fiscal & kFiscalDocument) == 1) {
    fields().clear();
    if (!run(0x0A0A, 0, kShortMs)) return DRVRET_ERRO;
    total = link_.amount(2);
    fields().clear();
    fields().add("0");
    ok = run(0x0A18, 8, kDocumentMs);
  } else {
    fields().clear();
    fields().add("0");
    ok = run(0x0E18, 8, kDocumentMs);
  }
  // After a lost reply, no open document on the printer means the cancellation went through.
  if (!ok && !(link_.lastError() < 0 && documentIs(0))) return DRVRET_ERRO;
  putDouble(out, total);
  close_ = {};
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t TmFb::printerMethod(std::int32_t m, std::int32_t s) const {
  // Modality 0 is cash: the method found by ReadPaymentMethods, or 1 if none was found.
  if (m == 0) return cashMethod_ != 0 ? cashMethod_ : 1;
  // Without the mapping the methods simply follow the modalities, shifted by one: modality 2 is
  // method 3.
  if (!mapeia_) return m + 1;
  if (s != 0) {
    for (std::size_t r = 0; r < kMappingRows; ++r) {
      // An exact match of modality and subtype is tried first: modality 2 with subtype 3 looks for
      // 2 * 256 + 3 = 515. Rows with subtype 0 are left to the next loop.
      const std::int32_t v = mapeamento_[r];
      if ((v & 0xFF) != 0 && (v & 0xFFFF) == m * 256 + s) return mapeamentoEcf_[r];
    }
  }
  for (std::size_t r = 0; r < kMappingRows; ++r) {
    // Otherwise the first row with the modality answers, whatever its subtype, so the order of the
    // rows matters.
    if ((mapeamento_[r] >> 8) == m) return mapeamentoEcf_[r];
  }
  return m + 1;
}

// Steps 3 on of a close, shared by the coupon and the receipt of payment;
// each step done is kept, so a retried close goes on from where it stopped.
std::int32_t TmFb::closeSteps(const fiscal::Sale& sale, bool receipt) {
  if (sale.desconto != 0 && !close_.discountDone) {
    fields().clear();
    fields().add(amountField(sale.desconto, 11, 2));
    bool taken = run(receipt ? 0x0E16 : 0x0A04, 6, kItemMs);
    // The lookup works only for a coupon, because subtotalCents_ follows its items. On a receipt a
    // lost reply is reported as an error.
    if (!taken && !receipt && link_.lastError() < 0) {
      const auto now = subtotalNow();
      taken = now && sameAmount(*now, (subtotalCents_ - std::llround(sale.desconto * 100)) / 100.0);
    }
    if (!taken) return DRVRET_ERRO;
    if (!receipt) subtotalCents_ -= std::llround(sale.desconto * 100);
    close_.discountDone = true;
  }
  double paid = 0;
  // On a retry the payments already taken are not sent again, but their sum is needed to judge a
  // lost reply. The second bound covers a retry that brings fewer payments.
  for (std::size_t i = 0; i < close_.paymentsDone && i < sale.pagamentos.size(); ++i) {
    paid += sale.pagamentos[i].valor;
  }
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    fields().clear();
    fields().add(std::to_string(printerMethod(p.modalidade, p.subModalidade)));
    fields().add(amountField(p.valor, 13, 2));
    fields().add(p.complemento);
    fields().add("");
    bool taken = run(0x0A05, 0, kItemMs);
    if (!taken && !receipt && link_.lastError() < 0) {
      const auto now = paidSoFar();
      // If 10.00 was paid before and this payment is 5.00, a printer total of 15.00 shows it was
      // taken.
      taken = now && sameAmount(*now, paid + p.valor);
    }
    if (!taken) return DRVRET_ERRO;
    paid += p.valor;
    close_.paymentsDone = i + 1;
  }
  // Goes over all payments, including those taken in an earlier attempt, since FechaCupom forgets
  // the linked payment at each call. The first one with a linked method is kept.
  for (const fiscal::Payment& p : sale.pagamentos) {
    const std::int32_t method = printerMethod(p.modalidade, p.subModalidade);
    if (method >= 1 && method <= static_cast<std::int32_t>(kMethods) &&
        linked_[static_cast<std::size_t>(method)]) {
      linkedMethod_ = method;
      linkedAmount_ = p.valor;
      break;
    }
  }
  if (!close_.messageDone) {
    fields().clear();
    std::size_t count = 0;
    for (const std::string& line : sale.mensagens) {
      if (count >= kMessageFields) break;
      fields().add(fiscal::FoldAccents(
          fiscal::MaskTotal(line.substr(0, kMessageWidth), fiscal::Backslash::kSlash)));
      ++count;
    }
    // The store line needs one of the eight fields, so FechaCupom asks readSale for only seven
    // message lines when identification is on.
    if (identification() != 0) {
      char text[96];
      std::snprintf(text, sizeof text, "LJ:%03d", static_cast<int>(dadosPdv().Loja));
      std::string store = text;
      if (!salesperson_.empty()) store += " VEND:" + salesperson_;
      fields().add(store);
      ++count;
    }
    // The command gets eight fields in all, so unused ones are sent empty.
    for (; count < kMessageFields; ++count) fields().add("");
    // The result is ignored and the step marked done: a message that fails to print does not hold
    // up the close, nor is it repeated on a retry.
    run(0x0A22, 0, kItemMs);
    close_.messageDone = true;
  }
  if (!sale.idConsumidor.empty()) {
    const std::string name = !sale.nomeConsumidor.empty() ? sale.nomeConsumidor : consumerName_;
    const std::string address = sale.enderecoConsumidor;
    // setConsumer replaces all parts at once, so the address given at opening is saved and put
    // back when the sale brings none.
    const std::string keep1 = consumerAddress1_, keep2 = consumerAddress2_;
    setConsumer(sale.idConsumidor, name, address);
    if (address.empty()) {
      consumerAddress1_ = keep1;
      consumerAddress2_ = keep2;
    }
  }
  // A receipt needs a name before it prints the consumer, a coupon needs the id.
  const bool consumer = receipt ? !consumerName_.empty() : !consumerId_.empty();
  if (consumer && !close_.consumerDone) {
    fields().clear();
    fields().add(consumerId_);
    fields().add(consumerName_);
    fields().add(consumerAddress1_);
    fields().add(consumerAddress2_);
    run(0x0A20, 2, kItemMs);
    close_.consumerDone = true;
  }
  const bool closed = receipt ? run(0x0E06, 1, kItemMs) : run(0x0A06, 1, kItemMs);
  if (!closed && !(link_.lastError() < 0 && documentIs(0))) return DRVRET_ERRO;
  // The steps are forgotten only after a confirmed close. The error returns above keep them for
  // the retry.
  close_ = {};
  return 0;
}

std::int32_t TmFb::FechaCupom(const FISCAL_VENDA* record) {
  forgetLinked();
  // Answered without asking the printer: a coupon with no items counted has nothing to close.
  if (itemCount_ == 0) return DRVRET_BLOQUEADO;
  fiscal::Sale sale;
  if (fiscal::readSale(record, identification() != 0 ? 7 : 8, &sale,
                       fiscal::MessageLines::kEveryNonNull) != 0) {
    return DRVRET_PARAMETRO;
  }
  fields().clear();
  if (!run(0x0A0A, 0, kShortMs)) return DRVRET_ERRO;
  const double printer = link_.amount(2);
  // The printer has not had the closing discount yet, so it is added back: a sale total of 9.00
  // with 1.00 off is compared as 10.00.
  const double host = sale.total + sale.desconto;
  link_.logTrace("Total Impressora: %.2lf, DRV: %.2lf", printer, host);
  // A difference is written to the trace for diagnosis and does not stop the close.
  if (std::fabs(KXAUX_AjustaDecimais(printer - host)) > 0.0001) {
    link_.logTrace("Erro de sincronismo: %.2lf != %.2lf", printer, host);
  }
  close_.active = true;
  return closeSteps(sale, false);
}

}  // namespace kx::ecftmfb
