// Running commands with their waits, the header, the model and stations,
// and the plain record reads.
#include "kx/ecfpos4000/command_layer.h"

namespace kx::ecfpos4000 {

CommandLayer::CommandLayer(Protocol& protocol, const LayerSettings& settings,
                           const Identity& identity, DayState& day)
    : protocol_(protocol), settings_(settings), identity_(identity), day_(day) {}

std::uint32_t CommandLayer::tableWaitMs(const Request& request) {
  switch (request.command) {
    case cmd::kStatus:
      return request.data.empty() ? 0 : 40000;
    case cmd::kCancelLastCoupon:
    case cmd::kItemDiscount:
    case cmd::kCancelItem:
    case cmd::kSellItem:
      return 5000;
    case cmd::kDaylightOn:
    case cmd::kDaylightOff:
    case cmd::kPrepareCheque:
    case cmd::kReleaseDocument:
    case cmd::kLineSpacing:
    case cmd::kOpenDrawer:
      return 2000;
    case cmd::kSelectStation:
      return !request.data.empty() && request.data[0] == '6' ? 1000 : 2000;
    case cmd::kDefineRegister:
    case cmd::kProgramRate:
      return 15000;
    case cmd::kReleaseUnused:
    case cmd::kCliche:
    case cmd::kOpenCoupon:
    case cmd::kPayment:
    case cmd::kEndPayments:
    case cmd::kAfterPayments:
      return 10000;
    case cmd::kPrintCheque:
      return 45000;
    case cmd::kPrintLine:
      // An empty line: CR, LF and the NUL.
      return request.data.size() <= 3 ? 2000 : 5000;
    case cmd::kSubtotalDiscount:
    case cmd::kTotalCoupon:
    case cmd::kCancelCoupon:
    case cmd::kIdentification:
    case cmd::kOpenNonFiscal:
    case cmd::kNonFiscalAmount:
      return 30000;
    case cmd::kEndCoupon:
    case cmd::kEndIdentification:
    case cmd::kEndNonFiscal:
    case cmd::kReadingX:
    case cmd::kEndReadingX:
    case cmd::kReductionZ:
    case cmd::kEndReductionZ:
    case cmd::kMemoryReading:
    case cmd::kEndMemoryReading:
    case cmd::kOpenDay:
      return 40000;
    default:
      return 0;
  }
}

ExecResult CommandLayer::run(const std::optional<Request>& request, QueueWait queueWait) {
  if (!request) {
    protocol_.setLastError(kErrInvalidParameters);
    protocol_.logError("Campo invalido: comando nao enviado");
    return ExecResult::kFailed;
  }
  return protocol_.execCommand(request->command, request->data, request->counter,
                               tableWaitMs(*request), queueWait == QueueWait::kYes);
}

bool CommandLayer::ask(const Request& request) {
  return protocol_.query(request.command, request.data, request.counter);
}

void CommandLayer::forgetPrinter() {
  model_ = 0;
  taxLoaded_ = false;
  openingDate_.reset();
  receiptRegister_ = 0;
  pending_.clear();
}

ExecResult CommandLayer::printHeader() {
  if (settings_.espacejamento != 0) run(lineSpacingRequest(settings_.espacejamento));
  if (settings_.imprimeCliche) return run(plainRequest(cmd::kCliche));
  return ExecResult::kDone;
}

bool CommandLayer::readModel() {
  if (!ask(plainRequest(cmd::kModel))) return false;
  model_ = answer().empty() ? 0 : answer()[0];
  return true;
}

bool CommandLayer::isThreeStation() {
  if (model_ == 0) readModel();
  return isThreeStationModel(model_);
}

bool CommandLayer::canPrintCheque() { return isThreeStation() && settings_.imprimeCheque; }

ExecResult CommandLayer::selectReceiptStation() {
  if (!isThreeStation()) return ExecResult::kDone;
  if (documentInserted().value_or(false)) run(plainRequest(cmd::kReleaseDocument));
  return run(selectStationRequest('2'));
}

std::optional<QueueState> CommandLayer::readQueue() {
  if (!ask(plainRequest(cmd::kQueue))) return std::nullopt;
  return decodeQueue(answer());
}

std::optional<StatusRecord> CommandLayer::readStatusRecord() {
  if (!ask(plainRequest(cmd::kStatus))) return std::nullopt;
  return decodeStatus(answer());
}

std::optional<FlagsRecord> CommandLayer::readFlags() {
  if (!ask(plainRequest(cmd::kFlags))) return std::nullopt;
  return decodeFlags(answer());
}

std::optional<PaperDayRecord> CommandLayer::readPaperDay() {
  if (!ask(plainRequest(cmd::kPaperDay))) return std::nullopt;
  return decodePaperDay(answer());
}

std::optional<DocStateRecord> CommandLayer::readDocStateRecord() {
  if (!ask(plainRequest(cmd::kDocState))) return std::nullopt;
  return decodeDocState(answer());
}

std::optional<InfoRecord> CommandLayer::readInfo() {
  if (!ask(plainRequest(cmd::kInfo))) return std::nullopt;
  return decodeInfo(answer());
}

std::optional<SerialRecord> CommandLayer::readSerial() {
  if (!ask(plainRequest(cmd::kSerial))) return std::nullopt;
  return decodeSerial(answer());
}

std::optional<DocStationRecord> CommandLayer::readDocStation() {
  if (!ask(plainRequest(cmd::kDocStation))) return std::nullopt;
  return decodeDocStation(answer());
}

std::optional<bool> CommandLayer::documentInserted() {
  if (!ask(plainRequest(cmd::kDocumentInserted))) return std::nullopt;
  return decodeDocumentInserted(answer());
}

std::optional<bool> CommandLayer::drawerClosed() {
  if (!ask(plainRequest(cmd::kDrawer))) return std::nullopt;
  return decodeDrawerClosed(answer());
}

ExecResult CommandLayer::endReport(std::uint8_t command) {
  selectReceiptStation();
  const ExecResult result = run(endRequest(command, settings_.linhasEntreCupons));
  printHeader();
  return result;
}

}  // namespace kx::ecfpos4000
