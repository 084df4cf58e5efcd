// The receipt register, the linked receipt sequence, the identification
// block and the document and day state.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kx/ecfpos4000/command_layer.h"

namespace kx::ecfpos4000 {
namespace {

constexpr std::uint8_t kFirstRegister = 40;
constexpr std::uint8_t kLastRegister = 59;
constexpr char kReceiptName[] = "RECEBIMENTO";

bool sameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

void putText(IdentificationBlock& block, std::size_t at, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  std::memcpy(block.data() + at, text.data(), n);
}

bool byteRegister(int value, std::uint8_t* out) {
  if (value < 0 || value > 255) return false;
  *out = static_cast<std::uint8_t>(value);
  return true;
}

}  // namespace

bool CommandLayer::findReceiptRegister(bool create) {
  std::uint8_t firstFree = 0;
  for (std::uint8_t reg = kFirstRegister; reg <= kLastRegister; ++reg) {
    if (!ask(registerNameRequest(reg))) return false;
    const RegisterNameRecord record = decodeRegisterName(answer());
    if (record.defined && sameName(record.name, kReceiptName)) {
      receiptRegister_ = reg;
      return true;
    }
    if (!record.defined && firstFree == 0) firstFree = reg;
  }
  receiptRegister_ = 0;
  // With no free register there is nothing to define: register 0 is never
  // programmed.
  if (!create || firstFree == 0) return false;
  if (run(defineRegisterRequest(firstFree, kReceiptName)) == ExecResult::kFailed) return false;
  return findReceiptRegister(false);
}

bool CommandLayer::printLinkedReceipt() {
  std::uint8_t accumulation = 0;
  std::uint8_t payment = 0;
  if (!byteRegister(settings_.opcVinculado[1], &accumulation) ||
      !byteRegister(settings_.opcVinculado[2], &payment)) {
    protocol_.setLastError(kErrInvalidParameters);
    return false;
  }
  // A token amount through the accumulation and payment registers, so the
  // receipt that stays open is linked to a coupon of its own.
  constexpr double kAmount = 0.01;
  const std::optional<Request> sequence[] = {
      openNonFiscalRequest(0, identificationLine(false)),
      nonFiscalAmountRequest(accumulation, 0, kAmount, ""),
      totalCouponRequest(""),
      paymentRequest(payment, kAmount),
      plainRequest(cmd::kEndPayments),
      afterPaymentsRequest(),
      endRequest(cmd::kEndNonFiscal, 0),
      openNonFiscalRequest(2, ""),
  };
  for (const auto& request : sequence) {
    if (run(request) != ExecResult::kDone) return false;
  }
  return true;
}

std::optional<IdentificationBlock> CommandLayer::buildIdentification() {
  const auto info = readInfo();
  if (!info) return std::nullopt;
  const bool three = isThreeStation();
  IdentificationBlock block{};
  putText(block, 0, "ECF-IF", 6);
  putText(block, 8, "ITAUTEC", 7);
  char model[32];
  std::snprintf(model, sizeof model, "POS4000 ECF-IF/%cE II", three ? '3' : '2');
  putText(block, 29, model, 20);
  if (const auto serial = readSerial(); serial && serial->defined) {
    putText(block, 50, serial->text, 20);
  }
  // 71: int32 0.
  block[75] = 1;
  block[76] = static_cast<std::uint8_t>(info->checkout & 0xFF);
  block[77] = static_cast<std::uint8_t>(info->checkout >> 8);
  putText(block, 78, three ? "IPC" : "IPB", 3);
  putText(block, 82, info->version, 5);
  return block;
}

int CommandLayer::dayStateFromMemory() {
  if (day_.terminalOpen) return TERMINAL_ABERTO;
  if (daySalesStarted() || reductionDue()) {
    day_.terminalOpen = true;
    return TERMINAL_ABERTO;
  }
  return TERMINAL_FECHADO;
}

int CommandLayer::readDocState(bool fix) {
  lastDocState_.reset();
  if (!ask(plainRequest(cmd::kDocState))) return -1;
  const DocStateRecord state = decodeDocState(answer());
  lastDocState_ = state;
  if (state.state == 0) return dayStateFromMemory();
  if (state.reportLeftOpen()) {
    if (fix) {
      static constexpr std::uint8_t kEnds[] = {cmd::kStatus, cmd::kEndReadingX, cmd::kEndReductionZ,
                                               cmd::kEndMemoryReading};
      endReport(kEnds[state.state - 3]);
      lastDocState_.reset();
      if (!ask(plainRequest(cmd::kDocState))) return -1;
      lastDocState_ = decodeDocState(answer());
      day_.pendingReport = 0;
    }
    return dayStateFromMemory();
  }
  return day_.terminalOpen ? TERMINAL_VENDAEMANDAMENTO : dayStateFromMemory();
}

}  // namespace kx::ecfpos4000
