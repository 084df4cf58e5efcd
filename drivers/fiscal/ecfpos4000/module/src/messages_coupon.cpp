// The fiscal coupon: opening, items, discounts, cancellations and the close
// with its payments. The printer runs a command once per block it takes, so
// the driver remembers what the printer took and a host's retry after a
// failure goes on from there instead of sending it again.
#include <cmath>
#include <cstring>

#include "kx/ecfpos4000/fields.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/numbers.h"
#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

constexpr std::size_t kSalespersonSize = 20;
constexpr std::size_t kCpfSize = 20;
constexpr std::int32_t kMaxMessageLines = 6;
// Item discounts up to a tenth of a cent count as none and send no command.
constexpr double kNoDiscount = 0.001;

// Decides whether a call is the host's retry of an earlier item. Amounts are compared exactly, so
// a retry must repeat the same values; the item number and the host's own totals are left out and
// may differ.
bool sameItem(const fiscal::Item& a, const fiscal::Item& b) {
  return a.nome == b.nome && a.codigo == b.codigo && a.codigoEan == b.codigoEan &&
         a.unidade == b.unidade && a.quantidade == b.quantidade &&
         a.precoUnitario == b.precoUnitario && a.desconto == b.desconto && a.aliquota == b.aliquota;
}

double cents(double value) { return KXAUX_AjustaDecimais(value); }

}  // namespace

// Clears what belongs to one coupon. The customer's CPF and the salesperson are not touched, and
// finishClose has to copy what it needs from close_ and closeEvent_ before calling this.
void Pos4000::forgetCoupon() {
  itemCount_ = 0;
  lastItemTotal_ = 0;
  lastItemDiscount_ = 0;
  lastItemKept_ = false;
  owedDiscount_.reset();
  unsureSale_.reset();
  close_ = {};
  closeEvent_ = {};
}

std::int32_t Pos4000::AbreCupom(const FISCAL_CUPOM* coupon) {
  if (docState(true) < 0) return DRVRET_NAOPRONTO;
  if (layerSettings_.espacejamento != 0) {
    layer_.run(lineSpacingRequest(layerSettings_.espacejamento));
  }
  cpf_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c;
    std::memcpy(&c, coupon, sizeof c);
    cpf_ = std::string(fiscal::hostText(c.IdConsumidor, kCpfSize));
    const std::string_view seller = fiscal::hostText(c.Vendedor, kSalespersonSize);
    // An empty seller keeps the salesperson of the earlier coupon.
    if (!seller.empty()) salesperson_ = std::string(seller);
  }
  const ExecResult r =
      layer_.run(textRequest(cmd::kOpenCoupon, layer_.identificationLine(false, salesperson_)),
                 QueueWait::kNo);
  if (r == ExecResult::kFailed) return DRVRET_NAOPRONTO;
  // Done only once the opening did not fail, so a failed attempt leaves the item, sale and close
  // state as it was.
  forgetCoupon();
  day_.pendingReport = 0;
  eventCouponOpened();
  return 0;
}

std::optional<Request> Pos4000::saleRequest(const fiscal::Item& item) {
  SaleItem sale;
  sale.taxRegister = layer_.taxRegister(item.aliquota);
  const bool ean = layerSettings_.imprimirEan && !item.codigoEan.empty();
  sale.code = ean ? item.codigoEan : item.codigo;
  sale.longCode = layerSettings_.imprimirEan;
  sale.threeStations = layer_.isThreeStation();
  // Held in a local so that the masked text is still there when the request is built.
  const std::string description = fiscal::MaskTotal(item.nome);
  sale.description = description;
  sale.quantity = item.quantidade;
  sale.unit = item.unidade;
  sale.unitPrice = item.precoUnitario;
  return sellItemRequest(sale);
}

std::int32_t Pos4000::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) {
    logError("DrvFISCAL_VendeItem sem item");
    return DRVRET_PARAMETRO;
  }

  // The host tries again an item whose discount the printer did not take:
  // the item is on the coupon already, only its discount is sent.
  if (owedDiscount_ && sameItem(owedDiscount_->item, item)) {
    // The discount stored at the first try is sent, with 0xFFFF standing for the last item sold.
    // The item's event was held back then, so the host gets a single event covering both calls.
    const double discount = owedDiscount_->discount;
    if (!taken(layer_.run(itemDiscountRequest(0xFFFF, discount), QueueWait::kNo))) {
      return DRVRET_NAOPRONTO;
    }
    owedDiscount_.reset();
    lastItemDiscount_ = discount;
    eventItem(item, item.numItem != 0 ? item.numItem : itemCount_, lastItemTotal_, false);
    return 0;
  }
  // A different item means the host has moved on, and the discount still owed is dropped.
  owedDiscount_.reset();

  std::optional<Request> request;
  // When the printer's answer to a sale was not a clear success and the protocol still keeps that
  // block, the identical request is used again rather than a newly built one. This lets the
  // protocol carry on with the block it has, where a new request could sell the item twice.
  if (unsureSale_ && sameItem(unsureSale_->item, item) && protocol_.keepsBlockOf(cmd::kSellItem)) {
    request = unsureSale_->request;
  } else {
    request = saleRequest(item);
  }
  unsureSale_.reset();
  if (!taken(layer_.run(request, QueueWait::kNo))) {
    if (request && protocol_.keepsBlockOf(cmd::kSellItem)) unsureSale_ = UnsureSale{item, *request};
    return DRVRET_NAOPRONTO;
  }

  // The printer has the item: it is kept before anything else can fail, so
  // it can be cancelled and is never sold twice.
  const double total = cents(item.quantidade * item.precoUnitario);
  ++itemCount_;
  lastItemTotal_ = total;
  lastItemDiscount_ = 0;
  lastItemKept_ = true;

  if (std::fabs(item.desconto) > kNoDiscount) {
    // desconto is per unit here: 0.50 on a quantity of 3 sends 1.50.
    const double discount = cents(item.desconto * item.quantidade);
    if (!taken(layer_.run(itemDiscountRequest(0xFFFF, discount), QueueWait::kNo))) {
      // The item stays counted although the call fails. The next call with the same item finds
      // this record and sends just the discount.
      owedDiscount_ = OwedDiscount{item, discount};
      logError("Item %d registrado sem o desconto (erro %d)", itemCount_, protocol_.lastError());
      return DRVRET_NAOPRONTO;
    }
    lastItemDiscount_ = discount;
  }
  eventItem(item, item.numItem != 0 ? item.numItem : itemCount_, total, false);
  return 0;
}

std::int32_t Pos4000::CancelaItem(double* out) {
  if (out != nullptr) *out = 0;
  // With a callback installed this call is refused, and so is a second one in a row, because a
  // cancellation clears lastItemKept_.
  if (eventsInstalled() || !lastItemKept_) return DRVRET_BLOQUEADO;
  FISCAL_ITEM last{};
  last.NumItem = NUMITEM_ULTIMO;
  const std::int32_t r = CancelaItemNumero(&last);
  if (r == 0 && out != nullptr) *out = lastCancelled_;
  return r;
}

std::int32_t Pos4000::CancelaItemNumero(const FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) {
    logError("DrvFISCAL_CancelaItemNumero sem item");
    return DRVRET_PARAMETRO;
  }
  double total = 0;
  double discount = 0;
  // For the last item the record need not carry amounts, so the remembered ones are used. For a
  // numbered item they come from the host's record: 3 at 10.00 with 0.50 off each gives 30.00 and
  // 1.50, and lastCancelled_ becomes 28.50.
  if (item.numItem == NUMITEM_ULTIMO) {
    total = lastItemTotal_;
    discount = lastItemDiscount_;
  } else {
    total = cents(item.quantidade * item.precoUnitario);
    discount = cents(item.desconto * item.quantidade);
  }
  if (!taken(layer_.run(cancelItemRequest(item.numItem), QueueWait::kNo))) return DRVRET_ERRO;
  lastCancelled_ = total - discount;
  eventItem(item, item.numItem == NUMITEM_ULTIMO ? itemCount_ : item.numItem, total, true);
  // After any cancellation the host's "cancel the last item" has no item to
  // name: the printer's last item may be the one just cancelled.
  lastItemKept_ = false;
  // A discount still owed belongs to the last item and ends with it; cancelling an earlier item
  // leaves it owed.
  if (item.numItem == NUMITEM_ULTIMO || item.numItem == itemCount_) owedDiscount_.reset();
  return 0;
}

std::int32_t Pos4000::DescontoItem(const FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) {
    logError("DrvFISCAL_DescontoItem sem item");
    return DRVRET_PARAMETRO;
  }
  // Unlike desconto in VendeItem, this is the discount of the whole item and is not multiplied by
  // the quantity.
  const double discount = item.descontoItem;
  if (!taken(layer_.run(itemDiscountRequest(item.numItem, discount), QueueWait::kNo))) {
    return DRVRET_ERRO;
  }
  // Remembered so that a later cancellation of this item reports its net amount.
  if (item.numItem == NUMITEM_ULTIMO || item.numItem == itemCount_) lastItemDiscount_ = discount;
  eventItemDiscount(item.numItem, discount);
  return 0;
}

std::int32_t Pos4000::CancelaCupom(double* out) {
  if (!protocol_.readStatus().ok()) return DRVRET_ERRO;
  if (out != nullptr) *out = 0;
  if (docState(true) < 0 || !layer_.lastDocState()) return DRVRET_ERRO;
  const DocStateRecord state = *layer_.lastDocState();

  if (state.fiscalCoupon()) {
    // Register 7 adds up cancellations, so its growth is the amount cancelled: 120.00 before and
    // 165.50 after gives 45.50. If either reading fails, the document total read before the
    // command is used.
    const auto before = layer_.readValue(cmd::kRegisterValue, 7, true);
    const auto total = layer_.readValue(cmd::kDocumentTotal, std::nullopt, true);
    if (total && out != nullptr) *out = *total;
    if (!taken(layer_.run(endRequest(cmd::kCancelCoupon, layerSettings_.linhasEntreCupons)))) {
      return DRVRET_ERRO;
    }
    const auto after = layer_.readValue(cmd::kRegisterValue, 7, true);
    const double cancelled = before && after ? cents(*after - *before) : total.value_or(0);
    if (out != nullptr) *out = cancelled;
    eventCouponClosed(cancelled, 0, true);
  } else if (!taken(layer_.run(plainRequest(cmd::kCancelLastCoupon)))) {
    return DRVRET_ERRO;
  }
  forgetCoupon();
  layer_.printHeader();
  day_.pendingReport = 0;
  return 0;
}

std::int32_t Pos4000::FechaCupom(const FISCAL_VENDA* record) { return closeSale(record, false); }

// Answered only while the printer has its receipt register.
std::int32_t Pos4000::FechaRecebimento(const FISCAL_VENDA* record) {
  if (layer_.receiptRegister() == 0) return 0;
  return closeSale(record, true);
}

// The close is a chain of steps, each with a flag in close_ set only after the printer took it. A
// failure returns at once with the flags kept, and the next call of the same kind skips what is
// done.
std::int32_t Pos4000::closeSale(const FISCAL_VENDA* record, bool receipt) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, kMaxMessageLines, &sale) != 0) {
    logError("Fechamento sem registro de venda");
    return DRVRET_PARAMETRO;
  }
  const bool resuming = close_.active && close_.receipt == receipt;
  if (!resuming) {
    // A coupon without items cannot be closed; a receipt has no items, so it is exempt.
    if (!receipt && itemCount_ == 0) return DRVRET_BLOQUEADO;
    close_ = {};
    close_.active = true;
    close_.receipt = receipt;
  } else if (const auto doc = layer_.readDocStateRecord()) {
    // A retry: the printer's document state says how far the last try got
    // beyond what its answers told.
    const std::uint8_t state = doc->state;
    // The printer has already ended the document and only its answer was missed. Sending any step
    // again would act outside it, so just the driver's own finish is left.
    if (state == 0 && close_.totalled) return finishClose();
    if (state >= 14 && state <= 16) close_.discounted = close_.totalled = true;
    if (state == 16) {
      close_.paymentsDone = sale.pagamentos.size();
      close_.paymentsEnded = true;
    }
  }

  // The dashed line fits the paper width and goes out once: with the discount when there is one,
  // otherwise with the total.
  const std::string rule(layer_.isThreeStation() ? 34 : 39, '-');
  const bool identify = identification() != 0;
  if (std::fabs(sale.desconto) > 0 && !close_.discounted) {
    if (!taken(layer_.run(subtotalDiscountRequest(sale.desconto, identify ? rule : "")))) {
      return DRVRET_ERRO;
    }
    close_.discounted = true;
  }
  if (!close_.totalled) {
    const bool line = sale.desconto == 0 && identify;
    if (!taken(layer_.run(totalCouponRequest(line ? rule : "")))) return DRVRET_ERRO;
    close_.totalled = true;
    // Set before the event below, which takes the customer's CPF from cpf_.
    cpf_ = sale.idConsumidor.empty() ? cpf_ : sale.idConsumidor;
    // sale.total is net, so the gross is put together again: 95.00 with a discount of 5.00 gives
    // 100.00.
    eventCouponClosed(sale.total + sale.desconto, sale.desconto, false);
  }
  // The count moves on only after a payment was taken. If the second of three fails it stays at 1
  // and the retry starts with that second payment, so the host must send the same list in the same
  // order.
  for (; close_.paymentsDone < sale.pagamentos.size(); ++close_.paymentsDone) {
    const fiscal::Payment& payment = sale.pagamentos[close_.paymentsDone];
    const std::uint8_t reg = layer_.mapPayment(payment.modalidade, payment.subModalidade);
    if (!taken(layer_.run(paymentRequest(reg, payment.valor)))) return DRVRET_ERRO;
    eventPayment(payment);
  }
  if (!close_.paymentsEnded) {
    if (!taken(layer_.run(plainRequest(cmd::kEndPayments)))) return DRVRET_ERRO;
    close_.paymentsEnded = true;
  }
  if (!close_.afterPayments) {
    if (!taken(layer_.run(afterPaymentsRequest()))) return DRVRET_ERRO;
    close_.afterPayments = true;
    layer_.printLine("", IMP_FIMLINHA);
  }
  if (!close_.footerPrinted) {
    // Repeated because a retry that skips the total step would otherwise print without the
    // customer given in this record.
    if (identify && !sale.idConsumidor.empty()) cpf_ = sale.idConsumidor;
    if (identify && !cpf_.empty()) {
      char formatted[64] = {};
      const std::int32_t kind = KXAUX_FormataCPFCNPJ(formatted, cpf_.c_str());
      const char* label = kind == 5   ? "Consumidor CNPJ:"
                          : kind == 6 ? "Consumidor CPF: "
                                      : "Consumidor CPF/CNPJ:";
      const std::string line = std::string(label) + " " + formatted;
      layer_.alignLine(line, IMP_FIMLINHA);
    }
    for (const std::string& message : sale.mensagens) {
      layer_.alignLine(fiscal::MaskTotal(message), IMP_CENTRALIZA | IMP_FIMLINHA);
    }
    close_.footerPrinted = true;
  }
  layer_.selectReceiptStation();
  const ExecResult end = layer_.run(
      endRequest(receipt ? cmd::kEndNonFiscal : cmd::kEndCoupon, layerSettings_.linhasEntreCupons));
  if (!taken(end)) return DRVRET_ERRO;
  return finishClose();
}

std::int32_t Pos4000::finishClose() {
  const bool receipt = close_.receipt;
  // The close event of this coupon only: one from an earlier coupon is
  // never sent again.
  FISCAL_EVENTO kept = closeEvent_;
  forgetCoupon();
  layer_.printHeader();
  day_.pendingReport = receipt ? 2 : 1;
  // The type is zero when no close event was kept, for instance for a coupon closed with no
  // callback installed.
  if (eventsInstalled() && kept.Tipo == EVENTO_CUPOM_FECHADO) {
    printerClock(&kept.Cupom.Data, &kept.Cupom.Hora);
    DeliverEvent(kept);
  }
  return 0;
}

}  // namespace kx::ecfpos4000
