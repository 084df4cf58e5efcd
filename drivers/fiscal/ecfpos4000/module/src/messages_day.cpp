// The fiscal day: state, paper, the day opening, readings and the reduction.
#include <string>

#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

// "YYYYMMDD" -> "DDMMYYYY".
std::string printerDate(const std::string& yyyymmdd) {
  return yyyymmdd.substr(6, 2) + yyyymmdd.substr(4, 2) + yyyymmdd.substr(0, 4);
}

}  // namespace

// TerminalAberto and NOrdemInicial go together to devstat.ini.
bool Pos4000::saveDay(bool open) {
  day_.terminalOpen = open;
  return writeDayState(open, {{"NOrdemInicial", std::to_string(nOrdemInicial_)}});
}

// The document state with the day taken from the printer: sales on it, or
// a reduction due, while the day state says closed mean the day is open.
int Pos4000::docState(bool fix) { return layer_.readDocState(fix); }

std::int32_t Pos4000::Estado() {
  const int state = docState(false);
  return state < 0 ? DRVRET_ERRO : state;
}

std::int32_t Pos4000::TemPapel() {
  const auto paper = layer_.readPaperDay();
  return !paper || !paper->paperLow ? 1 : 0;
}

std::int32_t Pos4000::EstadoDia() {
  const auto day = layer_.readPaperDay();
  if (!day || day->salesOver) return 0;
  return layer_.reductionDue() ? 2 : 1;
}

std::int32_t Pos4000::AbreCaixa(std::int32_t leaveOpen) {
  readSettings();
  const int state = docState(true);
  if (state < 0) return DRVRET_ERRO;
  if (state != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  layer_.findReceiptRegister(true);
  if (!taken(layer_.run(dotRequest(cmd::kOpenDay)))) return DRVRET_NAOPRONTO;

  // The printer's day is open from here on: the day state says so at once,
  // so a failure below never leaves the checkout believing the day closed.
  const auto first = layer_.readValue(cmd::kStartValue, 3, false);
  nOrdemInicial_ = first ? static_cast<std::uint32_t>(*first) : 0;
  saveDay(true);

  if (leaveOpen) {
    day_.pendingReport = -1;
  } else if (!taken(layer_.endReport(cmd::kEndReadingX))) {
    return DRVRET_NAOPRONTO;
  }
  eventOpening();
  return 0;
}

std::int32_t Pos4000::ReducaoZ(std::int32_t leaveOpen) {
  if (docState(true) < 0) return DRVRET_NAOPRONTO;
  eventsReduction();
  if (!taken(layer_.run(dotRequest(cmd::kReductionZ)))) return DRVRET_NAOPRONTO;
  // The day is closed on the printer as soon as it took the reduction.
  saveDay(false);
  if (leaveOpen) {
    day_.pendingReport = -2;
    return 0;
  }
  if (!taken(layer_.endReport(cmd::kEndReductionZ))) return DRVRET_NAOPRONTO;
  return 0;
}

std::int32_t Pos4000::LeituraX(std::int32_t leaveOpen) {
  layer_.selectReceiptStation();
  if (!taken(layer_.run(dotRequest(cmd::kReadingX)))) return DRVRET_NAOPRONTO;
  eventDocument(3);
  if (leaveOpen) {
    day_.pendingReport = -1;
    return 0;
  }
  return taken(layer_.endReport(cmd::kEndReadingX)) ? 0 : DRVRET_NAOPRONTO;
}

std::int32_t Pos4000::LeituraXSePronto(bool check) {
  if (check && TemPapel() == 0) return DRVRET_ERRO;
  LeituraX(false);
  return 0;
}

std::int32_t Pos4000::LeituraMF(const char* start, const char* end) {
  const std::string from = start != nullptr ? std::string(fiscal::hostText(start, 8)) : "19960101";
  const std::string to = end != nullptr ? std::string(fiscal::hostText(end, 8)) : "19991231";
  if (from.size() < 8 || to.size() < 8) return DRVRET_PARAMETRO;
  if (!taken(layer_.run(memoryReadingRequest(printerDate(from), printerDate(to))))) {
    return DRVRET_ERRO;
  }
  eventDocument(1);
  return taken(layer_.endReport(cmd::kEndMemoryReading)) ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecfpos4000
