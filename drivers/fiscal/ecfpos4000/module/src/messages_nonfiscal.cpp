// Non-fiscal documents: management reports, linked receipts, receipts of
// payment and the lines fed in them.
#include <cstring>

#include "pos4000_driver.h"

namespace kx::ecfpos4000 {

std::int32_t Pos4000::AbreNaoFiscal(std::int32_t kind) {
  const int choice = layerSettings_.opcVinculado[0];
  const int pending = choice == 0 ? 0 : day_.pendingReport;
  layer_.discardPendingLine();

  if (kind == NAOFISCAL_GERENCIAL) {
    if (pending < 0) return pending == -1 || pending == -2 ? 0 : DRVRET_ERRO;
    // Only an open fiscal coupon stands in the way, whatever the day state
    // says; the printer itself refuses what else it cannot interrupt.
    if (docState(true) < 0) return DRVRET_ERRO;
    const auto& doc = layer_.lastDocState();
    if (!doc || doc->fiscalCoupon()) return DRVRET_ERRO;
    if (!taken(layer_.run(plainRequest(cmd::kCancelLastCoupon)))) return DRVRET_ERRO;
    layer_.printHeader();
    return LeituraX(true);
  }
  if (pending == 0) {
    if (choice == 1) return LeituraX(true);
    if (choice != 2) return DRVRET_ERRO;
    if (kind == NAOFISCAL_VINCULADO && layer_.printLinkedReceipt()) {
      day_.pendingReport = 2;
      eventDocument(6);
      return 0;
    }
    return LeituraX(true);
  }
  if (pending > 0) {
    if (!taken(layer_.run(openNonFiscalRequest(static_cast<std::uint8_t>(pending), "")))) {
      return DRVRET_ERRO;
    }
    // The mark still names the document just closed.
    eventDocument(9);
    return 0;
  }
  return pending == -1 || pending == -2 ? 0 : DRVRET_ERRO;
}

std::int32_t Pos4000::FechaNaoFiscal() {
  layer_.discardPendingLine();
  layer_.feedLines(1);
  const int pending = day_.pendingReport;
  ExecResult end = ExecResult::kFailed;
  switch (pending) {
    case 1:
    case 2:
      end = layer_.endReport(cmd::kEndNonFiscal);
      break;
    case -1:
      end = layer_.endReport(cmd::kEndReadingX);
      break;
    case -2:
      end = layer_.endReport(cmd::kEndReductionZ);
      break;
    default:
      return DRVRET_ERRO;
  }
  // A document the printer did not end stays pending, so the host can end
  // it again.
  if (!taken(end)) return DRVRET_ERRO;
  day_.pendingReport = 0;
  return 0;
}

std::int32_t Pos4000::AvancaLinhas(std::uint16_t lines, std::uint16_t mode) {
  if (layerSettings_.opcVinculado[0] == 0) return 0;
  const auto doc = layer_.readDocStateRecord();
  if (!doc || doc->state == 0) return 0;
  layer_.printLine("", IMP_FIMLINHA);
  if (mode != 2) layer_.feedLines(lines);
  return 0;
}

std::int32_t Pos4000::AbreRecebimento() {
  if (layer_.receiptRegister() == 0) return 0;
  if (!taken(layer_.run(openNonFiscalRequest(0, layer_.identificationLine(true))))) {
    return DRVRET_ERRO;
  }
  forgetCoupon();
  eventDocument(6);
  return 0;
}

std::int32_t Pos4000::ValorRecebimento(const void* record) {
  if (layer_.receiptRegister() == 0) return 0;
  if (record == nullptr) {
    logError("DrvFISCAL_ValorRecebimento sem registro");
    return DRVRET_PARAMETRO;
  }
  double amount = 0;
  std::memcpy(&amount, record, sizeof amount);
  const std::string text(fiscal::hostText(static_cast<const char*>(record) + 60, kLineColumns));
  if (!taken(layer_.run(nonFiscalAmountRequest(layer_.receiptRegister(), '0', amount, text)))) {
    return DRVRET_ERRO;
  }
  ++itemCount_;
  return 0;
}

}  // namespace kx::ecfpos4000
