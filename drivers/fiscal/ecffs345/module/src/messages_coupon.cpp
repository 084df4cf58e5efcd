// The fiscal coupon: opening, items, cancellations and the close with its
// discount, payments and closing text. A request whose answer is lost may
// still have run on the printer: before failing, the coupon answer tells
// whether it did, so the host never repeats what the printer took.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fs345_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecffs345 {
namespace {

constexpr std::size_t kCodeWidth = 13;
constexpr std::size_t kUnitWidth = 2;
// The description is bounded so a request stays far below what the
// printer's buffer takes.
constexpr std::size_t kDescriptionMax = 200;
constexpr std::size_t kComplementMax = 80;
constexpr std::size_t kMessageColumns = 40;
constexpr int kMessages = 6;
constexpr double kQuantityLimit = 9999999.999;  // 10 digits, 3 decimals
constexpr double kPriceLimit = 99999.999;       // 8 digits, 3 decimals
constexpr double kAmountLimit = 9999999999.99;  // 12 digits, 2 decimals

bool Near(double a, double b) { return std::fabs(a - b) < 0.005; }

std::string Amount12(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%012lld", std::llround(value * 100));
  return text;
}

// The tax code of an item's Aliquota.
std::string TaxCode(char aliquota) {
  if (aliquota == '0' || aliquota == '1') return "TA";
  if (aliquota >= '2' && aliquota <= '?')
    return std::string("T") + static_cast<char>('A' + (aliquota - '1'));
  if (aliquota == 'F' || aliquota == 'I' || aliquota == 'N') return std::string(1, aliquota) + ' ';
  return "F ";
}

}  // namespace

std::int32_t Fs345::AbreCupom(const FISCAL_CUPOM* coupon) {
  cpf_.clear();
  salesperson_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c;
    std::memcpy(&c, coupon, sizeof c);
    const std::string id(fiscal::hostText(c.IdConsumidor, 32));
    if (!id.empty()) {
      char formatted[64] = {};
      KXAUX_FormataCPFCNPJ(formatted, id.c_str());
      cpf_ = daruma::TranslatePrint(fiscal::hostText(formatted, sizeof formatted));
    }
    salesperson_ = daruma::TranslatePrint(fiscal::hostText(c.Vendedor, 20));
  }
  commands_.dropCaches();
  commands_.closePending();
  context_ = kContextNone;
  itemCount_ = 0;
  lastItemValue_ = 0;
  close_ = {};
  subtotal_.reset();
  unsettled_.reset();
  if (link_.command(kCmdOpenCoupon, std::string_view{}, kOpenCouponMs)) {
    subtotal_ = 0;
    return 0;
  }
  // Opened although the answer was lost: an empty coupon is open now.
  const int error = link_.errorCode();
  if (error == kErrUnknown && commands_.readCoupon() && commands_.coupon().open &&
      Near(commands_.coupon().subtotal, 0)) {
    link_.setErrorCode(kNoError);
    subtotal_ = 0;
    return 0;
  }
  link_.setErrorCode(error);
  return DRVRET_ERRO;
}

std::int32_t Fs345::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("VendeItem sem item");
  commands_.dropCaches();

  // Every field must fit its width, or the printer reads the fields shifted.
  std::string code = item.codigo;
  if (settings_.vendeEan && !item.codigoEan.empty()) code = item.codigoEan;
  code = daruma::TranslatePrint(code);
  const std::string unit = daruma::TranslatePrint(item.unidade);
  if (code.size() > kCodeWidth) return refuse("VendeItem: codigo longo demais");
  if (unit.size() > kUnitWidth) return refuse("VendeItem: unidade longa demais");
  double price = item.precoUnitario;
  if (item.desconto > 0.001) price = KXAUX_AjustaDecimais(price - item.desconto);
  if (!(item.quantidade >= 0 && item.quantidade <= kQuantityLimit) ||
      !(price >= 0 && price <= kPriceLimit)) {
    return refuse("VendeItem: quantidade ou preco fora da faixa");
  }
  const double total = KXAUX_AjustaDecimais(item.quantidade * price);
  std::string description = fiscal::MaskTotal(daruma::TranslatePrint(item.nome));
  if (description.size() > kDescriptionMax) description.resize(kDescriptionMax);

  char fields[96];
  std::snprintf(fields, sizeof fields, "%-2s%13s00000%010lld%08lld%-2s",
                TaxCode(item.aliquota).c_str(), code.c_str(), std::llround(item.quantidade * 1000),
                std::llround(price * 1000), unit.c_str());
  std::string data = fields + description;
  data.push_back(static_cast<char>(kEndMark));

  // The subtotal before tells later whether a lost answer's item was sold;
  // the printer is asked for it only when the driver does not know it.
  switch (settleItem(&data)) {
    case 1:
      return 0;
    case -1:
      return DRVRET_NAOPRONTO;
    default:
      break;
  }
  std::optional<double> before = subtotal_;
  if (!before && commands_.readCoupon()) before = commands_.coupon().subtotal;
  if (!link_.command(kCmdSellItem, data, kSellItemMs)) {
    const int error = link_.errorCode();
    if (error != kErrUnknown) {
      link_.setErrorCode(error);
      return DRVRET_NAOPRONTO;
    }
    const bool read = commands_.readCoupon();
    if (!(before && read && Near(commands_.coupon().subtotal, *before + total))) {
      subtotal_ = read ? std::optional<double>(commands_.coupon().subtotal) : std::nullopt;
      if (before && !read) unsettled_ = UnsettledItem{data, total, *before};
      link_.setErrorCode(error);
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorCode(kNoError);
  }
  if (before) subtotal_ = KXAUX_AjustaDecimais(*before + total);
  ++itemCount_;
  lastItemValue_ = total;
  return 0;
}

int Fs345::settleItem(const std::string* again) {
  if (!unsettled_) return 0;
  commands_.dropCaches();
  if (!commands_.readCoupon()) return -1;
  const UnsettledItem item = *unsettled_;
  if (!Near(commands_.coupon().subtotal, item.before + item.total)) {
    unsettled_.reset();
    subtotal_ = commands_.coupon().subtotal;
    return 0;
  }
  if (again != nullptr && *again == item.data) {
    unsettled_.reset();
    subtotal_ = KXAUX_AjustaDecimais(item.before + item.total);
    ++itemCount_;
    lastItemValue_ = item.total;
    return 1;
  }
  // The host was told it failed and goes on without it: it goes.
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>((itemCount_ + 1) % 1000));
  commands_.dropCaches();
  if (!link_.command(kCmdCancelItem, number, kCancelItemMs)) return -1;
  unsettled_.reset();
  subtotal_ = item.before;
  return 0;
}

std::int32_t Fs345::CancelaItem(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (settleItem(nullptr) < 0) return DRVRET_ERRO;
  if (itemCount_ == 0) return DRVRET_ERRO;
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(itemCount_ % 1000));
  commands_.dropCaches();
  if (!link_.command(kCmdCancelItem, number, kCancelItemMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &lastItemValue_, sizeof *out);
  if (subtotal_) subtotal_ = KXAUX_AjustaDecimais(*subtotal_ - lastItemValue_);
  lastItemValue_ = 0;
  return 0;
}

std::int32_t Fs345::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return refuse("CancelaItemNumero sem item");
  if (settleItem(nullptr) < 0) return DRVRET_ERRO;
  char number[8];
  std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(item.numItem % 1000));
  commands_.dropCaches();
  if (!link_.command(kCmdCancelItem, number, kCancelItemMs)) return DRVRET_ERRO;
  // The value of that item is the printer's: the subtotal is its again.
  subtotal_.reset();
  return 0;
}

std::int32_t Fs345::CancelaCupom(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  commands_.dropCaches();
  if (!link_.status() || !commands_.readCoupon()) return DRVRET_ERRO;
  const double subtotal = commands_.coupon().subtotal;
  if (!link_.command(kCmdCancelCoupon, std::string_view{}, kCancelCouponMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &subtotal, sizeof *out);
  itemCount_ = 0;
  lastItemValue_ = 0;
  unsettled_.reset();
  close_ = {};
  return 0;
}

std::int32_t Fs345::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, kMessages, &sale, fiscal::MessageLines::kEveryNonNull) != 0)
    return refuse("FechaCupom sem venda");
  // Payments are checked before anything is sent: the letter must stay a
  // letter (0xFF ends the request), amounts must fit their 12 digits.
  for (const auto& p : sale.pagamentos) {
    if (p.modalidade < 0 || p.modalidade > 'Z' - 'A' ||
        !(p.valor >= 0 && p.valor <= kAmountLimit)) {
      return refuse("FechaCupom: forma de pagamento invalida");
    }
  }
  if (!(sale.desconto >= 0 && sale.desconto <= kAmountLimit)) {
    return refuse("FechaCupom: desconto invalido");
  }
  commands_.dropCaches();
  if (!close_.active && settleItem(nullptr) < 0) return DRVRET_NAOPRONTO;
  if (itemCount_ == 0 && !close_.active) return DRVRET_BLOQUEADO;
  if (!commands_.readCoupon()) return DRVRET_ERRO;
  const std::uint32_t document = commands_.coupon().documentNumber;
  // A retry of a close that stopped half way goes on where it stopped.
  if (!close_.active || close_.documentNumber != document) {
    close_ = {};
    close_.active = true;
    close_.documentNumber = document;
    firstPaymentLetter_ = 0;
    firstPaymentAmount_ = 0;
  }
  if (!commands_.coupon().open) {
    // The printer ended this coupon already: only the bookkeeping is left.
    if (close_.totalled) {
      context_ = static_cast<std::int32_t>(document);
      lastItemValue_ = 0;
      itemCount_ = 0;
      close_ = {};
      return 0;
    }
    return DRVRET_ERRO;
  }
  if (!close_.totalled && commands_.coupon().totalled) close_.totalled = true;
  if (!close_.totalled) {
    if (!link_.command(kCmdTotalCoupon, "1" + Amount12(sale.desconto), kTotalCouponMs)) {
      const int error = link_.errorCode();
      if (!(error == kErrUnknown && commands_.readCoupon() && commands_.coupon().totalled)) {
        link_.setErrorCode(error);
        return DRVRET_NAOPRONTO;
      }
    }
    close_.totalled = true;
  }
  std::optional<double> due;
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    const char letter = static_cast<char>('A' + p.modalidade);
    std::string complement = fiscal::MaskTotal(daruma::TranslatePrint(p.complemento));
    if (complement.size() > kComplementMax) complement.resize(kComplementMax);
    std::string data = letter + Amount12(p.valor) + complement;
    data.push_back(static_cast<char>(kEndMark));
    // The amount due is read before the first payment of this call only;
    // each payment taken lowers it by its value.
    std::optional<double> dueBefore = due;
    if (!dueBefore && commands_.readCoupon()) dueBefore = commands_.coupon().subtotal;
    // Without the amount due a payment whose answer is lost could never be
    // told from one the printer did not take: none is sent.
    if (!dueBefore) return DRVRET_ERRO;
    bool taken = false;
    if (close_.dueIfPaid) {
      // The last try's answer never came: the amount due tells whether the
      // printer took it; a paid coupon must not be paid again.
      taken = Near(*dueBefore, *close_.dueIfPaid);
      if (taken) dueBefore = *close_.dueIfPaid + p.valor;
      close_.dueIfPaid.reset();
    }
    const double expected = dueBefore && *dueBefore > p.valor ? *dueBefore - p.valor : 0;
    if (!taken && !link_.command(kCmdPayment, data, kPaymentMs)) {
      const int error = link_.errorCode();
      const bool unknown = error == kErrUnknown && dueBefore && *dueBefore > 0.005;
      const bool read = unknown && commands_.readCoupon();
      if (!(read && commands_.coupon().open && Near(commands_.coupon().subtotal, expected))) {
        if (unknown && !read) close_.dueIfPaid = expected;
        link_.setErrorCode(error);
        return DRVRET_ERRO;
      }
    }
    if (dueBefore) due = KXAUX_AjustaDecimais(expected);
    if (i == 0) {
      firstPaymentLetter_ = letter;
      firstPaymentAmount_ = p.valor;
    }
    close_.paymentsDone = i + 1;
  }
  std::string text;
  if (!cpf_.empty()) text += "CNPJ/CPF: " + cpf_ + "\r\n";
  if (!salesperson_.empty()) text += "Vendedor: " + salesperson_ + "\r\n";
  for (const std::string& m : sale.mensagens) {
    std::string line = fiscal::MaskTotal(daruma::TranslatePrint(m));
    if (line.size() > kMessageColumns) line.resize(kMessageColumns);
    text += line + "\r\n";
  }
  text.push_back(static_cast<char>(kEndMark));
  if (!link_.command(kCmdEndCoupon, text, kEndCouponMs)) {
    const int error = link_.errorCode();
    if (!(error == kErrUnknown && commands_.readCoupon() && !commands_.coupon().open &&
          commands_.coupon().documentNumber == document)) {
      link_.setErrorCode(error);
      return DRVRET_ERRO;
    }
    link_.setErrorCode(kNoError);
  }
  lastItemValue_ = 0;
  itemCount_ = 0;
  context_ = static_cast<std::int32_t>(document);
  close_ = {};
  return 0;
}

std::int32_t Fs345::CalculaItem(FISCAL_ITEM* host) {
  if (host == nullptr) return refuse("CalculaItem sem item");
  fiscal::Item item;
  fiscal::readItem(host, &item);
  double total = KXAUX_AjustaDecimais(item.precoUnitario * item.quantidade);
  double discount = 0;
  if (item.desconto > 0.001) {
    discount = KXAUX_AjustaDecimais(item.desconto * item.quantidade);
    total -= discount;
  }
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, TotalItem), &total,
              sizeof total);
  std::memcpy(reinterpret_cast<char*>(host) + offsetof(FISCAL_ITEM, DescontoItem), &discount,
              sizeof discount);
  return 0;
}

}  // namespace kx::ecffs345
