// Non-fiscal documents: the linked receipt, the management report, their
// lines and close, the paper feed and the receipt of payment.
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

constexpr std::uint32_t kDocumentMs = 30000;
constexpr std::uint32_t kCloseReceiptMs = 5000;
constexpr std::uint32_t kFeedMs = 3000;
constexpr std::uint16_t kFiscalCoupon = 1;

}  // namespace

std::int32_t TmFb::AbreNaoFiscal(std::int32_t kind) {
  pendingLine_.clear();
  linePending_ = false;
  if (kind == NAOFISCAL_VINCULADO && linkedMethod_ >= 0) {
    fields().clear();
    fields().add(std::to_string(linkedMethod_));
    fields().add(amountField(linkedAmount_, 13, 2));
    fields().add("1");
    fields().add("0");
    if (run(0x0E30, 0, kDocumentMs)) return 0;
    // Lost on the line, the receipt is still owed: the host's retry asks
    // for it again. Only the printer's refusal turns it into a report.
    if (link_.lastError() < 0) {
      if (!readStatus()) return DRVRET_ERRO;
      const std::uint16_t doc = lastStatus_->fiscal & kFiscalDocument;
      return doc != 0 && doc != kFiscalCoupon ? 0 : DRVRET_ERRO;
    }
  }
  if (kind == NAOFISCAL_GERENCIAL &&
      !(lastStatus_ && (lastStatus_->fiscal & kFiscalDocument) == kFiscalCoupon)) {
    CancelaCupom(nullptr);
  }
  fields().clear();
  fields().add("2");
  if (run(0x0E01, 4, kDocumentMs)) return 0;
  if (link_.lastError() < 0 && readStatus()) {
    const std::uint16_t doc = lastStatus_->fiscal & kFiscalDocument;
    if (doc != 0 && doc != kFiscalCoupon) return 0;
  }
  return DRVRET_ERRO;
}

std::int32_t TmFb::FechaNaoFiscal() {
  printPending();
  fields().clear();
  if (run(0x0E06, 1, kDocumentMs)) return 0;
  return link_.lastError() < 0 && documentIs(0) ? 0 : DRVRET_ERRO;
}

std::int32_t TmFb::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  if (linePending_) printPending();
  if (lines != 0) {
    fields().clear();
    fields().add(std::to_string(lines));
    run(0x0701, 0, kFeedMs);
  }
  return 0;
}

// A receipt of payment starts without the salesperson and consumer of the
// coupon before it: they are not this customer's.
std::int32_t TmFb::AbreRecebimento() {
  salesperson_.clear();
  setConsumer({}, {}, {});
  close_ = {};
  fields().clear();
  fields().add("3");
  return run(0x0E01, 0, kDocumentMs) ? 0 : DRVRET_ERRO;
}

std::int32_t TmFb::ValorRecebimento(const void* amount) {
  if (amount == nullptr) return DRVRET_PARAMETRO;
  double value = 0;
  std::memcpy(&value, amount, sizeof value);
  fields().clear();
  fields().add("3");
  fields().add(amountField(value, 11, 2));
  return run(0x0E15, 0, kDocumentMs) ? 0 : DRVRET_ERRO;
}

std::int32_t TmFb::FechaRecebimento(const FISCAL_VENDA* record) {
  forgetLinked();
  fiscal::Sale sale;
  if (fiscal::readSale(record, identification() != 0 ? 7 : 8, &sale,
                       fiscal::MessageLines::kEveryNonNull) != 0) {
    return DRVRET_PARAMETRO;
  }
  close_.active = true;
  return closeSteps(sale, true);
}

}  // namespace kx::ecftmfb
