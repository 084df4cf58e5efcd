// Non-fiscal documents: receipts linked to a paid document, receipts inside
// a reading X, the non-linked receipt and the receipt of payment.
#include <cstdio>
#include <string>

#include "kx/kxaux/time.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::uint32_t kReportMs = 45000;
constexpr std::uint32_t kLinkRetryPauseMs = 1000;
constexpr int kLinkTries = 3;
constexpr std::uint16_t kLinkedReceipt = 2;
constexpr const char* kOneCent = "000000000001";

}  // namespace

void Sweda::closePending(bool force) {
  linkedContext_ = 0;
  layer_.closePending(force);
}

std::int32_t Sweda::FechaRecebimento(const FISCAL_VENDA* record) {
  if (layer_.receiptIndex() == 0 || layer_.paymentIndex() == 0) return 0;
  fiscal::Sale sale;
  if (fiscal::readSale(record, FISCAL_VENDA_MENSAGENS, &sale, fiscal::MessageLines::kToNull) != 0) {
    receiving_ = false;
    return DRVRET_PARAMETRO;
  }
  if (!(receiptAmount_ > 0) || receiptAmount_ >= 1e10) return DRVRET_PARAMETRO;
  // A retry after the document opened goes on with its payments.
  if (!close_) {
    char open[40];
    std::snprintf(open, sizeof open, "%02u%26s%s", static_cast<unsigned>(layer_.receiptIndex()), "",
                  modelo9000_ ? "01" : "");
    if (!protocol_.commandChecked(19, open)) return DRVRET_ERRO;
    char amount[24];
    std::snprintf(amount, sizeof amount, "%012.0f", receiptAmount_ * 100);
    char entry[80];
    std::snprintf(entry, sizeof entry, "%02u%.12s%-40.40s",
                  static_cast<unsigned>(layer_.paymentIndex()), amount, receiptText_.c_str());
    if (!protocol_.commandChecked(7, entry)) return DRVRET_ERRO;
    close_ = CloseProgress{};
  }
  return closeSale(sale, true);
}

std::int32_t Sweda::AbreNaoFiscal(std::int32_t value) {
  if (tipoVinculado_ == 0) return 0;
  const auto kind = static_cast<std::uint16_t>(value);
  std::int32_t result = 0;
  if (linkedContext_ < 0) {
    // A report left open takes the text.
  } else if (linkedContext_ > 0 && kind == kLinkedReceipt) {
    result = linkedReceipt();
  } else if (tipoVinculado_ == 1) {
    result = LeituraX(true);
  } else if (tipoVinculado_ == 2) {
    result = openNonLinked();
    if (result == 0) result = linkedReceipt();
  }
  if (result != 0) return result;
  // Checked: a line whose answer was lost must not fail the receipt the
  // printer already opened, or the host's retry would end it.
  if (!modelo9000_ && !modeloV1A_ && identification() != 0) {
    if (!identificationLine(24, supervisorCode(), nullptr, true) && protocol_.answerLength() == 0)
      return DRVRET_NAOPRONTO;
  }
  return 0;
}

// The receipt linked to the document of the context; after three refusals
// the text goes into a reading X instead.
std::int32_t Sweda::linkedReceipt() {
  for (int i = 0; i < kLinkTries; ++i) {
    char data[48];
    std::snprintf(data, sizeof data, "00%04lu%02u%s",
                  static_cast<unsigned long>(linkedContext_ % 10000),
                  static_cast<unsigned>(firstPaymentCode_ % 100),
                  modelo9000_ ? "                    00" : "");
    if (protocol_.commandChecked(19, data)) return 0;
    if (layer_.readRegisters(true)) {
      linkedContext_ = static_cast<std::int32_t>(layer_.registers().lastDocument);
    } else {
      KXAUX_Wait(kLinkRetryPauseMs);
      protocol_.reset();
    }
  }
  closePending(false);
  if (!protocol_.command(13, "S", kReportMs)) return DRVRET_NAOPRONTO;
  if (!protocol_.done()) return DRVRET_ERRO;
  linkedContext_ = kReadingOpen;
  receiving_ = false;
  return 0;
}

// A non-fiscal document of one cent that a receipt can be linked to.
std::int32_t Sweda::openNonLinked() {
  const auto fail = [this] {
    linkedContext_ = 0;
    return DRVRET_ERRO;
  };
  char open[40];
  std::snprintf(open, sizeof open, "%02u%25s", static_cast<unsigned>(tituloVinculado_ % 100), "");
  if (!protocol_.commandChecked(19, open)) return fail();
  // The printer numbers a document when it opens it.
  std::int32_t document = static_cast<std::int32_t>(layer_.registers().lastDocument) + 1;
  if (layer_.readRegisters(true))
    document = static_cast<std::int32_t>(layer_.registers().lastDocument);
  const std::string entry = std::string("02") + kOneCent + std::string(40, ' ');
  if (!protocol_.commandChecked(7, entry.c_str())) return fail();
  char pay[24];
  std::snprintf(pay, sizeof pay, "%02u%s", static_cast<unsigned>(modalidadeVinculado_ % 100),
                kOneCent);
  if (!protocol_.commandChecked(10, pay)) return fail();
  if (!protocol_.commandChecked(12, "SN")) return fail();
  linkedContext_ = document;
  firstPaymentCode_ = modalidadeVinculado_ % 100;
  return 0;
}

// The end of a non-fiscal document whose answer was lost is confirmed from
// the printer: a host that retries must not be told it failed, nor end
// another document.
std::int32_t Sweda::FechaNaoFiscal() {
  if (tipoVinculado_ == 0) return 0;
  if (layer_.hasPendingLine()) layer_.printLine(nullptr, 0);
  const char* second = linkedContext_ == kReductionOpen ? "REDUCAO " : "LEIT. X ";
  const bool answered = protocol_.command(12, nullptr);
  if (answered && !protocol_.done()) {
    const std::string refusal = protocol_.lastError();
    if (!layer_.documentEnded("N.FISCAL", second)) {
      protocol_.setLastError(refusal);
      return DRVRET_ERRO;
    }
  }
  if (!layer_.waitDocument("N.FISCAL", second)) return DRVRET_NAOPRONTO;
  linkedContext_ = 0;
  return 0;
}

}  // namespace kx::ecfifs7000
