// The coupon: opening, items, cancellations and the close.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/fiscal/item_totals.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

// VendeItem pads or cuts the description to exactly this width, since the tax code follows it
// directly in the item's data.
constexpr std::size_t kDescription = 24;
constexpr std::uint32_t kCancelPauseMs = 4000;
constexpr std::uint32_t kIdentificationPauseMs = 500;
constexpr std::size_t kMessageLines = 8;

}  // namespace

// Opens the coupon with command 17 and, once the printer accepts it, clears what is left of the
// previous one. The consumer's number is sent only when identification is on and the host gave
// one; otherwise the command carries an empty text.
std::int32_t Sweda::AbreCupom(const FISCAL_CUPOM* coupon) {
  closePending(false);
  protocol_.setSequence(0);
  std::string id;
  if (identification() != 0 && coupon != nullptr && coupon->IdConsumidor != nullptr) {
    char formatted[64] = {};
    char raw[32] = {};
    std::strncpy(raw, coupon->IdConsumidor, sizeof raw - 1);
    KXAUX_FormataCPFCNPJ(formatted, raw);
    id = formatted;
  }
  // The sequence check needs the printer's count before the first command.
  if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
  if (!protocol_.commandChecked(17, id.c_str())) {
    // An empty answer means the printer did not respond and is told to the host as not ready; an
    // answer that came but was not accepted is an error. The same test is used through the sale
    // and the close.
    return protocol_.answerLength() == 0 ? DRVRET_NAOPRONTO : DRVRET_ERRO;
  }
  // The 9000 model gets no identification line here; closeSale prints it just before the closing
  // command instead.
  if (!modelo9000_ && identification() != 0) {
    KXAUX_Wait(kIdentificationPauseMs);
    const std::string first = coupon != nullptr ? TextOf(coupon->Reservado) : std::string();
    identificationLine(1, operatorCode(), first.empty() ? nullptr : first.c_str(), true);
  }
  // The name is kept for the whole coupon: VendeItem compares each item's promotion text with it,
  // and on the 9000 model closeSale prints it at the end.
  salesperson_.clear();
  if (identification() != 0 && coupon != nullptr) salesperson_ = TextOf(coupon->Vendedor);
  if (!salesperson_.empty() && !modelo9000_) {
    protocol_.command(9, ("|0|05 " + salesperson_).c_str());
  }
  items_.clear();
  close_.reset();
  protocol_.invalidateCache();
  receiving_ = false;
  return 0;
}

// Builds the data of command 9. Shop 7, kind 1 and operator "12" give "|0|047|01 12", and an extra
// text is added as "|29 " and up to 80 characters. The precisions keep each part within the
// buffer.
bool Sweda::identificationLine(unsigned kind, const std::string& who, const char* extra,
                               bool checked) {
  char line[160];
  std::snprintf(line, sizeof line, "|0|04%u|%02u %.40s", static_cast<unsigned>(dadosPdv().Loja),
                kind, who.c_str());
  std::string data = line;
  if (extra != nullptr) {
    std::snprintf(line, sizeof line, "|29 %.80s", extra);
    data += line;
  }
  return checked ? protocol_.commandChecked(9, data.c_str()) : protocol_.command(9, data.c_str());
}

// Turns the host's item into one fixed-width record, with the discount as a separate block, and
// lets items_ send both and keep the value for the check made at the close. Parameter errors are
// returned before the item is sent.
std::int32_t Sweda::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  const fiscal::ItemTotals totals =
      fiscal::DiscountTruncatedItemTotals(item.quantidade, item.precoUnitario, item.desconto);
  const double discount = totals.discount;
  // The discount is added back because the item line carries the gross amount and the discount
  // goes out separately.
  const double total = KXAUX_AjustaDecimais(totals.total + discount);
  double price = item.precoUnitario;
  double itemTotal = total;
  double sentDiscount = discount;
  // With SemDesconto the discount is worked into the price: 10.00 less 1.00 is sent as a unit
  // price of 9.00, with the net total and no discount block.
  if (semDesconto_ && item.desconto > 0.001) {
    price = KXAUX_AjustaDecimais(price - item.desconto);
    itemTotal = total - discount;
    sentDiscount = 0;
  }
  const bool threeDecimals = record->PrecoTresDecimais != 0;
  const std::string& codeText = vendeEan_ && !item.codigoEan.empty() ? item.codigoEan : item.codigo;
  // Every field must fit before anything goes to the printer: a field that
  // overflows would shift the rest of the item.
  const auto code = ProductCode(codeText);
  const auto quantity = DigitsOf(item.quantidade, 7, 3);
  const auto unit = DigitsOf(price, 9, threeDecimals ? 3 : 2);
  const auto amount = DigitsOf(itemTotal, 12, 2);
  if (!code || !quantity || !unit || !amount) return DRVRET_PARAMETRO;

  // The tilde goes in front of the name when the unit price has three decimals, so it takes one of
  // the 24 places.
  std::string description = threeDecimals ? "~" + item.nome : item.nome;
  std::replace(description.begin(), description.end(), '}', ')');
  description.resize(kDescription, ' ');

  std::string tax;
  const char a = item.aliquota;
  if (a == '0' || a == '1' || (a >= '2' && a <= '>')) {
    if (!layer_.readTaxRates()) return DRVRET_NAOPRONTO;
    // Both '0' and '1' mean the first slot, '2' the second, and '>' gives slot 13. A slot beyond
    // the table is sent as a blank code.
    const std::size_t slot = a <= '1' ? 0 : static_cast<std::size_t>(a - '1');
    tax = slot < CommandLayer::kTaxSlots ? layer_.taxSlot(slot).code : "   ";
  } else if (a == 'F' || a == 'I' || a == 'N') {
    tax = std::string(1, a) + "  ";
  } else if (a == 'X') {
    tax = "I  ";
  } else {
    tax = "F  ";
  }
  tax.resize(3, ' ');

  const std::string data = *code + *quantity + *unit + *amount + description + tax;
  std::string discountData;
  if (sentDiscount > 0.001) {
    const auto d = DigitsOf(sentDiscount, 12, 2);
    if (!d) return DRVRET_PARAMETRO;
    discountData = (modelo9000_ ? "0000" : "  Promocao") + *d;
  }
  // This is the net value of the item, so the items' running record agrees with what the printer
  // charges after the discount.
  const double value =
      discountData.empty() ? itemTotal : KXAUX_AjustaDecimais(itemTotal - sentDiscount);
  switch (items_.sell(protocol_, data, discountData, value)) {
    case CouponItems::Outcome::kSold:
      break;
    case CouponItems::Outcome::kItemFailed:
      return protocol_.answerLength() == 0 ? DRVRET_NAOPRONTO : DRVRET_ERRO;
    case CouponItems::Outcome::kDiscountFailed:
      return DRVRET_NAOPRONTO;
  }
  const std::string promotion = TextOf(record->Promocao);
  // The promotion is printed only when it differs from the coupon's salesperson, ignoring case.
  // Its result is not examined, because the item is already sold and an error here would make the
  // host sell it again.
  if (!modelo9000_ && !promotion.empty() && !salesperson_.empty() &&
      !EqualNoCase(promotion, salesperson_)) {
    protocol_.commandChecked(9, ("|0|05     " + promotion.substr(0, 40)).c_str());
  }
  return 0;
}

std::int32_t Sweda::CancelaCupom(double* out) {
  // While a receipt of payment is pending, cancelling only drops that state and sends nothing to
  // the printer.
  if (receiving_) {
    receiving_ = false;
    return 0;
  }
  if (out) *out = 0;
  // Without the printer's state nothing is sent: the host hears of it and
  // may try again.
  if (!layer_.fullStatus()) {
    protocol_.invalidateCache();
    return DRVRET_ERRO;
  }
  // Both amounts are taken from the full status before command 5 goes out, because the answer to
  // that command is what the tests below look at.
  const double subtotal = protocol_.number(21, 12, 2);
  const double toPay = protocol_.number(97, 12, 2);
  if (protocol_.command(5, nullptr) && protocol_.done()) {
    if (out) *out = subtotal;
    items_.clear();
    close_.reset();
    KXAUX_Wait(kCancelPauseMs);
    protocol_.invalidateCache();
    return 0;
  }
  // The printer answered but refused the cancellation. Any amount still to pay is settled under
  // code 01, then the document is ended with "N" or, failing that, "NN". If the payment was made
  // here, the cancellation is sent once more after the end.
  if (protocol_.answerLength() > 0) {
    bool paidHere = false;
    if (toPay > 0.001) {
      const std::string pay = "01" + *DigitsOf(toPay, 12, 2);
      paidHere = protocol_.commandChecked(10, pay.c_str());
    }
    for (const char* end : {"N", "NN"}) {
      if (protocol_.command(12, end) && protocol_.done()) {
        if (paidHere) protocol_.command(5, nullptr);
        items_.clear();
        close_.reset();
        protocol_.invalidateCache();
        return 0;
      }
    }
  }
  protocol_.invalidateCache();
  return DRVRET_ERRO;
}

// A close that failed part way is called again by the host: what the
// printer already took (the discount, the payments) is not sent again.
std::int32_t Sweda::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, FISCAL_VENDA_MENSAGENS, &sale, fiscal::MessageLines::kToNull) != 0) {
    receiving_ = false;
    return DRVRET_PARAMETRO;
  }
  return closeSale(sale, false);
}

// Shared by FechaCupom and FechaRecebimento, which passes receipt as true and has already created
// close_. Discount, payments and closing command go out in that order, and close_ remembers which
// of the first two were accepted, so a retry resumes after them.
std::int32_t Sweda::closeSale(const fiscal::Sale& sale, bool receipt) {
  const double hostTotal = sale.total + sale.desconto;
  protocol_.invalidateCache();
  // The totals are compared only on the first try of a coupon. On a retry the discount may already
  // be in the printer, and its subtotal would no longer match the host's gross total.
  if (!receipt && !close_) {
    firstPaymentCode_ = 0;
    // An item the host was told failed is not part of its total.
    if (!items_.settle(protocol_))
      return protocol_.answerLength() == 0 ? DRVRET_NAOPRONTO : DRVRET_ERRO;
    // A status that cannot be read counts as 0, so a host total above a tenth of a cent then ends
    // as a mismatch before any discount or payment is sent.
    const double driverTotal = layer_.fullStatus() ? protocol_.number(21, 12, 2) : 0;
    if (items_.count() == 0) return DRVRET_BLOQUEADO;
    protocol_.trace("Total da Venda DRV: %.2lf", driverTotal);
    protocol_.trace("Total da Venda PDV: %.2lf", hostTotal);
    if (std::fabs(KXAUX_AjustaDecimais(driverTotal - hostTotal)) > 0.001) {
      protocol_.setLastError("FALHA DE SINCRONISMO");
      logError("Sincronismo PDV: %.2lf DRV: %.2lf", hostTotal, driverTotal);
      return DRVRET_ERRO;
    }
  }
  if (!close_) close_ = CloseProgress{};
  // Leaves close_ alone, so a failure keeps the progress for the next call; only success resets
  // it, further down.
  const auto finish = [this](std::int32_t result) {
    protocol_.invalidateCache();
    receiving_ = false;
    return result;
  };
  if (!close_->discountDone && std::fabs(sale.desconto) > 0.0001) {
    const auto amount = DigitsOf(sale.desconto, 12, 2);
    if (!amount) return finish(DRVRET_PARAMETRO);
    const std::string d = modelo9000_ ? "0000" + *amount + "S" : "  Promocao" + *amount + "N";
    if (!protocol_.commandChecked(3, d.c_str())) {
      return finish(protocol_.answerLength() == 0 ? DRVRET_NAOPRONTO : DRVRET_ERRO);
    }
  }
  close_->discountDone = true;
  if (!close_->paymentsDone) {
    std::string pay;
    bool first = true;
    // All payments travel in one command, each as a two-digit code and a twelve-digit amount, so
    // the printer's acceptance covers the whole list and paymentsDone needs no count. The first
    // code is kept for linkedReceipt, which names it when it opens the linked document.
    for (const auto& p : sale.pagamentos) {
      const auto amount = DigitsOf(p.valor, 12, 2);
      if (!amount) return finish(DRVRET_PARAMETRO);
      const std::uint32_t mapped = MapPayment(paymentMap_, p.modalidade, p.subModalidade) % 100;
      if (first) firstPaymentCode_ = mapped;
      first = false;
      char code[8];
      std::snprintf(code, sizeof code, "%02u", mapped);
      pay += code + *amount;
    }
    if (!pay.empty() && !protocol_.commandChecked(10, pay.c_str())) return finish(DRVRET_ERRO);
    close_->paymentsDone = true;
  }
  std::string closing = "SN";
  if (modelo9000_) {
    if (!receipt && !salesperson_.empty()) protocol_.command(9, ("|0|05" + salesperson_).c_str());
    if (identification() != 0) {
      KXAUX_Wait(kIdentificationPauseMs);
      identificationLine(1, operatorCode(), nullptr, true);
    }
    closing = "N";
  }
  closing += MessageLines(sale.mensagens, kMessageLines);
  if (!protocol_.commandChecked(12, closing.c_str())) return finish(DRVRET_ERRO);
  close_.reset();
  items_.clear();
  linkedContext_ = 0;
  // The next document number is assumed first: after document 120 the context is 121. If the
  // registers can be read again, the printer's own number replaces it.
  if (sale.vinculado) {
    linkedContext_ = static_cast<std::int32_t>(layer_.registers().lastDocument) + 1;
    if (layer_.readRegisters(true))
      linkedContext_ = static_cast<std::int32_t>(layer_.registers().lastDocument);
  }
  return finish(0);
}

}  // namespace kx::ecfifs7000
