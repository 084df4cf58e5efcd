// The coupon: opening, items with split descriptions, cancellations and the
// close. Every command that changes the document is confirmed through the
// printer's count of executed commands before the host is answered, so a
// lost answer and the host's retry never sell or pay twice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/ecfifs7000/shared_routines.h"
#include "kx/fiscal/item_totals.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"
#include "quattro_driver.h"

namespace kx::ecfeasyapf {
namespace {

using ecfifs7000::DigitsOf;
using ecfifs7000::EqualNoCase;
using ecfifs7000::ProductCode;
using ecfifs7000::TextOf;

constexpr std::size_t kDescription = 24;
constexpr std::size_t kSplitFrom = 24;  // descriptions this long and longer are split
constexpr std::size_t kSplitAt = 23;
constexpr std::size_t kSecondPart = 23;
constexpr std::size_t kSecondField = 40;
constexpr std::size_t kWeighedName = 18;
constexpr std::size_t kMessageLines = 6;
constexpr const char* kSeparators = " ./\\-;";

}  // namespace

// A long description goes over two lines, cut at the last separator before
// the first line's end (or at its end when there is none).
std::pair<std::string, std::string> SplitDescription(const std::string& text) {
  if (text.size() < kSplitFrom) return {text, {}};
  std::size_t at = kSplitAt;
  for (std::size_t i = kSplitAt; i-- > 0;) {
    if (std::strchr(kSeparators, text[i]) != nullptr && text[i] != '\0') {
      at = i;
      break;
    }
  }
  const std::size_t from = at == kSplitAt ? at : at + 1;
  return {text.substr(0, at), text.substr(from, kSecondPart)};
}

std::int32_t Quattro::AbreCupom(const FISCAL_CUPOM* coupon) {
  closePending(false);
  std::string id;
  if (coupon != nullptr && coupon->IdConsumidor != nullptr && coupon->IdConsumidor[0] != '\0') {
    char formatted[64] = {};
    char raw[32] = {};
    std::strncpy(raw, coupon->IdConsumidor, sizeof raw - 1);
    KXAUX_FormataCPFCNPJ(formatted, raw);
    id = formatted;
  }
  // The sequence check needs the printer's count before the first command.
  if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
  if (!protocol_.commandChecked(17, id.c_str())) return failure();
  salesperson_ = coupon != nullptr ? TextOf(coupon->Vendedor) : std::string();
  if (!salesperson_.empty()) protocol_.commandChecked(9, ("|0|05 " + salesperson_).c_str());
  items_.clear();
  close_.reset();
  protocol_.invalidateCache();
  cupomAberto_ = true;
  saveDay(terminalAberto());
  return 0;
}

std::int32_t Quattro::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  std::string name = item.nome;
  std::replace(name.begin(), name.end(), '}', ')');
  std::string first = name;
  std::string second;
  if (descricaoDetalhada_) std::tie(first, second) = SplitDescription(name);

  double quantity = item.quantidade;
  double price = item.precoUnitario;
  bool threeDecimals = record->PrecoTresDecimais != 0;
  double itemTotal = KXAUX_AjustaDecimais(quantity * price);
  if (usaPesoDescricao_ && threeDecimals) {
    char amount[40] = {};
    KXAUX_FormatDecimalDouble(amount, quantity, 3, KXAUX_FMT_TRIMZEROS);
    first = first.substr(0, kWeighedName) + "(" + amount + " " + item.unidade + ")";
    quantity = 1;
    price = itemTotal;
    threeDecimals = false;
  }

  const std::string& codeText = vendeEan_ && !item.codigoEan.empty() ? item.codigoEan : item.codigo;
  // Every field must fit before anything goes to the printer: a field that
  // overflows would shift the rest of the item.
  const auto code = ProductCode(codeText);
  const auto quantityText = DigitsOf(quantity, 7, 3);
  const auto unit = DigitsOf(price, 9, threeDecimals ? 3 : 2);
  const auto amount = DigitsOf(itemTotal, 12, 2);
  if (!code || !quantityText || !unit || !amount) return DRVRET_PARAMETRO;

  std::string description = threeDecimals ? "~" + first : first;
  description.resize(kDescription, ' ');

  std::string tax;
  const char a = item.aliquota;
  if (a >= '0' && a <= '>') {
    ecfifs7000::TaxSlot slot;
    const std::size_t index = a <= '1' ? 0 : static_cast<std::size_t>(a - '1');
    if (!taxSlot(index, &slot)) return DRVRET_NAOPRONTO;
    // A slot without a rate sells as substitution.
    tax = slot.percent == 0 ? "F  " : slot.code;
  } else if (a == 'F' || a == 'I' || a == 'N') {
    tax = std::string(1, a) + "  ";
  } else if (a == 'X') {
    tax = "I  ";
  } else {
    tax = "F  ";
  }
  tax.resize(3, ' ');

  std::string data = *code + *quantityText + *unit + *amount + description + tax;
  if (descricaoDetalhada_ && !second.empty()) {
    second.resize(kSecondField, ' ');
    data += second;
  }
  std::string discountData;
  double value = itemTotal;
  if (item.desconto > 0.001) {
    const double discount = KXAUX_AjustaDecimais(item.desconto * quantity);
    const auto d = DigitsOf(discount, 12, 2);
    if (!d) return DRVRET_PARAMETRO;
    discountData = "  Promocao" + *d;
    value = KXAUX_AjustaDecimais(itemTotal - discount);
  }
  if (items_.sell(protocol_, data, discountData, value) != CouponItems::Outcome::kSold)
    return DRVRET_NAOPRONTO;
  const std::string promotion = TextOf(record->Promocao);
  if (!promotion.empty() && !salesperson_.empty() && !EqualNoCase(promotion, salesperson_)) {
    protocol_.commandChecked(9, ("|0|05     " + promotion.substr(0, 40)).c_str());
  }
  return 0;
}

std::int32_t Quattro::CancelaCupom(double* out) {
  if (out) *out = 0;
  if (!layer_.fullStatus()) return DRVRET_ERRO;
  const double subtotal = protocol_.number(layer_.layout().subtotal, 12, 2);
  if (protocol_.commandChecked(5, nullptr)) {
    if (out) *out = subtotal;
    layer_.waitDocument("CANCELOU");
  } else if (protocol_.errorNumber() == -2) {
    // Nothing to cancel on the printer: a document still open is ended.
    if (!protocol_.command(12, "N") || !protocol_.done()) return DRVRET_ERRO;
  } else {
    return DRVRET_ERRO;
  }
  items_.clear();
  close_.reset();
  protocol_.invalidateCache();
  cupomAberto_ = false;
  saveDay(terminalAberto());
  return 0;
}

// A close that failed part way is called again by the host: what the
// printer already took (the discount, the payments) is not sent again.
std::int32_t Quattro::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, FISCAL_VENDA_MENSAGENS, &sale, fiscal::MessageLines::kToNull) != 0)
    return DRVRET_PARAMETRO;
  if (items_.count() == 0 && !close_) return DRVRET_BLOQUEADO;
  // An item the host was told failed is not part of what it pays.
  if (!close_ && !items_.settle(protocol_)) return failure();
  protocol_.invalidateCache();
  if (!close_) close_ = CloseProgress{};
  if (!close_->discountDone && std::fabs(sale.desconto) > 0.0001) {
    const auto amount = DigitsOf(sale.desconto, 12, 2);
    if (!amount) return DRVRET_PARAMETRO;
    if (!protocol_.commandChecked(3, ("  Promocao" + *amount + "N").c_str())) return failure();
  }
  close_->discountDone = true;
  if (!close_->paymentsDone) {
    std::string pay;
    firstPaymentCode_ = 0;
    for (const auto& p : sale.pagamentos) {
      const auto amount = DigitsOf(p.valor, 12, 2);
      if (!amount || p.modalidade < 0 || p.modalidade > 98) return DRVRET_PARAMETRO;
      const auto code = static_cast<std::uint32_t>(p.modalidade + 1);
      if (pay.empty()) firstPaymentCode_ = code;
      char text[8];
      std::snprintf(text, sizeof text, "%02u", code);
      pay += text + *amount;
    }
    if (!pay.empty() && !protocol_.commandChecked(10, pay.c_str())) return DRVRET_ERRO;
    close_->paymentsDone = true;
  }
  const std::string closing = ecfifs7000::MessageLines(sale.mensagens, kMessageLines);
  if (!protocol_.commandChecked(12, closing.c_str())) return DRVRET_ERRO;
  close_.reset();
  cupomAberto_ = false;
  saveDay(terminalAberto());
  items_.clear();
  // Whatever the host says of a linked receipt, the coupon just closed is
  // the document one may be linked to.
  linkedContext_ = static_cast<std::int32_t>(layer_.registers().lastDocument) + 1;
  if (layer_.readRegisters(true))
    linkedContext_ = static_cast<std::int32_t>(layer_.registers().lastDocument);
  protocol_.invalidateCache();
  return 0;
}

}  // namespace kx::ecfeasyapf
