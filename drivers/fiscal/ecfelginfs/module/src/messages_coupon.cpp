// The fiscal coupon: opening, items, cancellations and the close with its
// discount, payments and footer. A command whose answer is lost may still
// have run on the printer: before failing, the printer's status and
// registers tell whether it did, so the host never repeats what it took.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfelginfs {
namespace {

constexpr std::size_t kCodeWidth = 13;
constexpr std::size_t kUnitWidth = 2;
constexpr std::size_t kShortDescription = 20;
constexpr std::size_t kLongDescription = 38;
constexpr std::size_t kMessageColumns = 36;
constexpr int kMessages = 6;
constexpr double kQuantityLimit = 999.999;         // 6 digits, 3 decimals
constexpr double kPriceLimit = 999999999.99;       // 11 digits, 2 decimals
constexpr double kAmountLimit = 9999999999999.99;  // 15 digits, 2 decimals

bool Near(double a, double b) { return std::fabs(a - b) < 0.015; }

double Truncate2(double v) { return std::floor(v * 100 + 1e-6) / 100; }

std::string Amount(double value, int width) {
  char text[40];
  std::snprintf(text, sizeof text, "%0*lld", width, std::llround(value * 100));
  return text;
}

std::string TaxCode(char aliquota) {
  char code[8];
  if (aliquota == '0') return "T00";
  if (aliquota >= '1' && aliquota <= '>') {
    std::snprintf(code, sizeof code, "T%02u", static_cast<unsigned>(aliquota - '1'));
    return code;
  }
  if (aliquota == 'I') return "I00";
  if (aliquota == 'N') return "N00";
  return "F00";
}

}  // namespace

std::int32_t Elgin::AbreCupom(const FISCAL_CUPOM* coupon) {
  cpf_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c;
    std::memcpy(&c, coupon, sizeof c);
    const std::string id(fiscal::hostText(c.IdConsumidor, 32));
    if (!id.empty()) {
      char formatted[64] = {};
      KXAUX_FormataCPFCNPJ(formatted, id.c_str());
      cpf_ = fiscal::hostText(formatted, sizeof formatted);
    }
  }
  cleanup();
  itemCount_ = 0;
  lastItemValue_ = 0;
  close_ = {};
  subtotal_.reset();
  if (link_.command(kCmdOpenCoupon, std::string_view{}, kOpenCouponMs)) {
    subtotal_ = 0;
    return 0;
  }
  // Opened although the answer was lost: an empty coupon is open now.
  const int error = link_.errorNumber();
  if (error == kErrNoAnswer && commands_.readStatus() && commands_.bit(0, 0)) {
    const auto subtotal = commands_.registerAmount(kRegSubtotal);
    if (subtotal && Near(*subtotal, 0)) {
      link_.setErrorNumber(0);
      subtotal_ = 0;
      return 0;
    }
  }
  link_.setErrorNumber(error);
  return DRVRET_ERRO;
}

std::int32_t Elgin::CalculaItem(FISCAL_ITEM* host) {
  if (host == nullptr) return refuse("CalculaItem sem item");
  fiscal::Item item;
  fiscal::readItem(host, &item);
  const double gross = item.precoUnitario * item.quantidade;
  double total = rounds_ ? KXAUX_AjustaDecimais(gross) : Truncate2(gross);
  double discount = 0;
  if (item.desconto > 0.001) {
    discount = Truncate2(item.desconto * item.quantidade);
    total -= discount;
  }
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, TotalItem), &total,
              sizeof total);
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, DescontoItem), &discount,
              sizeof discount);
  return 0;
}

std::int32_t Elgin::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("VendeItem sem item");
  FISCAL_ITEM copy;
  std::memcpy(&copy, host, sizeof copy);
  CalculaItem(&copy);
  const double total = copy.TotalItem;
  const double itemDiscount = semDesconto_ ? 0 : copy.DescontoItem;

  // Every field must fit its width, or the printer reads the fields shifted.
  std::string code = item.codigo;
  if (vendeEan_ && !item.codigoEan.empty()) code = item.codigoEan;
  const double price =
      semDesconto_ ? KXAUX_AjustaDecimais(item.precoUnitario - item.desconto) : item.precoUnitario;
  if (code.size() > kCodeWidth) return refuse("VendeItem: codigo longo demais");
  if (item.unidade.size() > kUnitWidth) return refuse("VendeItem: unidade longa demais");
  if (!(item.quantidade >= 0 && item.quantidade <= kQuantityLimit) ||
      !(price >= 0 && price <= kPriceLimit) ||
      !(itemDiscount >= 0 && itemDiscount <= kAmountLimit)) {
    return refuse("VendeItem: quantidade ou preco fora da faixa");
  }
  std::string name = daruma::TranslatePrint(item.nome);
  if (name.size() > kLongDescription) name.resize(kLongDescription);
  const bool longName = name.size() > kShortDescription;
  name.resize(longName ? kLongDescription : kShortDescription, ' ');

  char fields[96];
  std::snprintf(fields, sizeof fields, "%s%06lld%011lld%s&%015lld%-2s%13s%c",
                copy.QuantidadeComSinal == 0 ? "-" : "", std::llround(item.quantidade * 1000),
                std::llround(price * 100), TaxCode(item.aliquota).c_str(),
                std::llround(itemDiscount * 100), item.unidade.c_str(), code.c_str(),
                longName ? '1' : '0');
  const std::string params = fields + name;

  // The subtotal before tells later whether a lost answer's item was sold;
  // the printer is asked for it only when the driver does not know it.
  const auto before = subtotal_ ? subtotal_ : commands_.registerAmount(kRegSubtotal);
  if (!link_.command(kCmdSellItem, params, kSellItemMs)) {
    const int error = link_.errorNumber();
    const auto after =
        error == kErrNoAnswer && before ? commands_.registerAmount(kRegSubtotal) : std::nullopt;
    if (!(after && Near(*after, *before + total) && !Near(*after, *before))) {
      link_.setErrorNumber(error);
      // A refused item left the subtotal as it was; after a lost answer it
      // is what the printer said, if it said anything.
      if (error == kErrNoAnswer) subtotal_ = after;
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorNumber(0);
  }
  if (before) subtotal_ = KXAUX_AjustaDecimais(*before + total);
  ++itemCount_;
  lastItemValue_ = total;
  return 0;
}

std::int32_t Elgin::CancelaItem(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (itemCount_ == 0) return DRVRET_ERRO;
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(itemCount_ % 1000));
  if (!link_.command(kCmdCancelItem, number, kCancelItemMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &lastItemValue_, sizeof *out);
  if (subtotal_) subtotal_ = KXAUX_AjustaDecimais(*subtotal_ - lastItemValue_);
  lastItemValue_ = 0;
  return 0;
}

std::int32_t Elgin::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("CancelaItemNumero sem item");
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(item.numItem % 1000));
  if (!link_.command(kCmdCancelItem, number, kCancelItemMs)) return DRVRET_ERRO;
  // The value of that item is the printer's: the subtotal is its again.
  subtotal_.reset();
  return 0;
}

std::int32_t Elgin::CancelaCupom(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (cleanup() == 1) return 0;
  if (!commands_.readStatus()) return DRVRET_ERRO;
  if (!commands_.bit(0, 0)) return DRVRET_BLOQUEADO;
  // Without the subtotal nothing is cancelled: the host must not take the
  // coupon for cancelled.
  const auto subtotal = commands_.registerAmount(kRegSubtotal);
  if (!subtotal) return DRVRET_ERRO;
  link_.command(kCmdTotalise, "%%0000", kTotaliseCancelMs);
  link_.command(kCmdEndCoupon, "S000", kEndCouponShortMs);
  if (!link_.command(kCmdCancelCoupon, std::string_view{}, kCancelCouponMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &*subtotal, sizeof *out);
  itemCount_ = 0;
  lastItemValue_ = 0;
  close_ = {};
  return 0;
}

unsigned Elgin::paymentRegister(std::int32_t modality, std::int32_t sub) const {
  if (!mapeiaModalidade_) return static_cast<unsigned>(modality);
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    if (mapeamento_[i] == modality * 256 + sub) return static_cast<unsigned>(mapeamentoPro_[i]);
  }
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    if (mapeamento_[i] / 256 == modality) return static_cast<unsigned>(mapeamentoPro_[i]);
  }
  return static_cast<unsigned>(modality + 1);
}

std::int32_t Elgin::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, kMessages, &sale, fiscal::MessageLines::kEveryNonNull) != 0)
    return refuse("FechaCupom sem venda");
  if (itemCount_ == 0 && !close_.active) return DRVRET_BLOQUEADO;
  // Amounts and registers are checked before anything is sent: a value
  // that does not fit its field would shift the others.
  for (const auto& p : sale.pagamentos) {
    if (paymentRegister(p.modalidade, p.subModalidade) > 99 ||
        !(p.valor >= 0 && p.valor <= kAmountLimit)) {
      return refuse("FechaCupom: forma de pagamento invalida");
    }
  }
  if (!(sale.desconto >= 0 && sale.desconto <= kAmountLimit)) {
    return refuse("FechaCupom: desconto invalido");
  }
  double zeroPayment = 0;
  std::memcpy(&zeroPayment,
              reinterpret_cast<const char*>(record) + offsetof(FISCAL_VENDA, PagamentoZero),
              sizeof zeroPayment);

  if (!commands_.readStatus()) return DRVRET_ERRO;
  const auto document = commands_.registerNumber(kRegCoo);
  if (!document) return DRVRET_ERRO;
  // A retry of a close that stopped half way goes on where it stopped.
  if (!close_.active || close_.documentNumber != *document) {
    close_ = {};
    close_.active = true;
    close_.documentNumber = *document;
  }
  if (!commands_.bit(0, 0) && close_.totalled) {
    // The printer ended this coupon already: only the bookkeeping is left.
    itemCount_ = 0;
    lastItemValue_ = 0;
    lastDocument_ = kLastCoupon;
    close_ = {};
    return 0;
  }
  if (!close_.totalled) {
    if (!link_.command(kCmdTotalise, "&" + Amount(sale.desconto, 15), kTotaliseMs)) {
      // Totalled before, its answer lost: the printer says so.
      if (link_.errorNumber() != 50) return DRVRET_NAOPRONTO;
      link_.setErrorNumber(0);
    }
    close_.totalled = true;
  }
  // The amount due is read once, before the first payment of this call; each
  // payment the printer takes lowers it by its value. It settles a payment
  // whose answer was lost.
  std::optional<double> due;
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    char reg[8];
    std::snprintf(reg, sizeof reg, "%02u", paymentRegister(p.modalidade, p.subModalidade));
    const auto dueBefore = due ? due : commands_.registerAmount(kRegSubtotal);
    const double expected = dueBefore && *dueBefore > p.valor ? *dueBefore - p.valor : 0;
    if (!link_.command(kCmdPayment, std::string(reg) + Amount(p.valor, 15) + "0", kPaymentMs)) {
      const int error = link_.errorNumber();
      const auto dueAfter = error == kErrNoAnswer && dueBefore && p.valor > 0.005
                                ? commands_.registerAmount(kRegSubtotal)
                                : std::nullopt;
      if (!(dueAfter && *dueBefore > 0.005 && Near(*dueAfter, expected))) {
        link_.setErrorNumber(error);
        return DRVRET_ERRO;
      }
      link_.setErrorNumber(0);
    }
    if (dueBefore) due = KXAUX_AjustaDecimais(expected);
    close_.paymentsDone = i + 1;
  }
  if (zeroPayment != 0 && !close_.zeroPaid) {
    if (!link_.command(kCmdPayment, "00" + Amount(0, 15) + "0", kPaymentMs)) return DRVRET_ERRO;
    close_.zeroPaid = true;
  }
  std::string footer;
  if (!cpf_.empty()) {
    footer += "CNPJ/CPF: " + cpf_ + "\r\n";
  } else if (!sale.idConsumidor.empty()) {
    footer += "CNPJ/CPF: " + sale.idConsumidor + "\r\n";
  }
  for (const std::string& m : sale.mensagens) {
    footer += m.substr(0, kMessageColumns) + "\r\n";
  }
  if (!operatorCode().empty()) {
    footer += "Korvanix (OPR: " + operatorCode() + " " + operatorName() + ")\r\n";
  }
  if (footer.size() > 999) footer.resize(999);
  char length[8];
  std::snprintf(length, sizeof length, "S%03u", static_cast<unsigned>(footer.size()));
  if (!link_.command(kCmdEndCoupon, length + footer, kEndCouponMs)) {
    // Ended although its answer was lost: no coupon is open any more.
    const int error = link_.errorNumber();
    if (!(error == kErrNoAnswer && commands_.readStatus() && !commands_.bit(0, 0))) {
      link_.setErrorNumber(error);
      return DRVRET_ERRO;
    }
    link_.setErrorNumber(0);
  }
  itemCount_ = 0;
  lastItemValue_ = 0;
  lastDocument_ = kLastCoupon;
  close_ = {};
  return 0;
}

}  // namespace kx::ecfelginfs
