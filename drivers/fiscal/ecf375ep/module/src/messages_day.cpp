// The day: status, opening, readings, the reduction and the day's state.
#include <cstdio>
#include <cstring>

#include "dataregis_driver.h"
#include "kx/kxaux/dates.h"

namespace kx::ecf375ep {
namespace {

constexpr std::uint32_t kReportPauseMs = 2000;
constexpr std::uint32_t kReportWaitMs = 40000;
constexpr std::uint32_t kBusyWaitMs = 10000;

// "yyyymmdd" as "DDMMYY"; nothing for a text that is not eight digits.
std::optional<std::string> memoryDate(const char* text, const char* fallback) {
  const std::string date = text != nullptr ? std::string(text, strnlen(text, 9)) : fallback;
  if (date.size() != 8) return std::nullopt;
  for (const char c : date) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return date.substr(6, 2) + date.substr(4, 2) + date.substr(2, 2);
}

}  // namespace

void Dataregis::closeOpenReport() {
  if (layer_.closeReport(false) == 1) {
    reportMark_ = 0;
    textCommand_ = 0;
  }
}

std::int32_t Dataregis::Estado() {
  std::int32_t result = 0;
  if (!protocol_.readStatus(true)) {
    result = DRVRET_NAOPRONTO;
  } else {
    char error = protocol_.status().error;
    if (protocol_.status().busy) {
      protocol_.waitExecuted(kBusyWaitMs);
      if (!protocol_.readStatus(true)) {
        logTrace("DrvFISCAL_Estado: Result = %d", DRVRET_NAOPRONTO);
        return DRVRET_NAOPRONTO;
      }
      error = protocol_.status().error;
      if (protocol_.status().busy) {
        logTrace("[..CONTINUA OCUPADA...]");
        error = 'K';
      }
    }
    const char state = protocol_.status().state;
    if (error == 'F' || error == 'M' || error == 'm') {
      result = TERMINAL_ERROHARDWARE;
    } else if (error == 'R') {
      if (!terminalAberto()) saveDay(true);
      result = TERMINAL_ABERTO;
    } else if (error == 'K') {
      if (state == 'A') {
        if (terminalAberto()) saveDay(false);
        result = TERMINAL_FECHADO;
      } else if (state == 'F' || state == 'V') {
        result = TERMINAL_VENDAEMANDAMENTO;
      } else if (state == 'O') {
        if (!terminalAberto()) saveDay(true);
        result = TERMINAL_ABERTO;
      } else if (!terminalAberto()) {
        result = TERMINAL_FECHADO;
      } else {
        result = couponOpen_ ? TERMINAL_VENDAEMANDAMENTO : TERMINAL_ABERTO;
      }
    } else {
      result = DRVRET_BLOQUEADO;
    }
  }
  logTrace("DrvFISCAL_Estado: Result = %d", result);
  return result;
}

// The day is recorded and announced only once the printer opened it: a
// failed reading leaves the day as it was.
std::int32_t Dataregis::AbreCaixa(std::int32_t leaveOpen) {
  forgetCoupon();
  if (!layer_.readTotals(true)) return DRVRET_ERRO;
  closeOpenReport();
  // A reading left open for the host's texts comes after the plain one the
  // day opening prints.
  if (leaveOpen) {
    const std::int32_t plain = LeituraX(false);
    if (plain != 0) return plain;
  }
  const std::int32_t r = LeituraX(leaveOpen);
  if (r != 0) return r;
  layer_.forgetTotals();
  if (!layer_.readTotals(true)) return DRVRET_ERRO;
  // The day's opening values stay as the day-state file holds them: the
  // printer's own counters answer for the day's start.
  const Totals& t = layer_.totals();
  if (!t.date.empty()) abertura_ = t.date;
  saveDay(true);
  eventOpening();
  return 0;
}

std::int32_t Dataregis::ReducaoZ(std::int32_t leaveOpen) {
  const std::int32_t state = Estado();
  if (state == TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  if (state < 0) return state;
  closeOpenReport();
  if (eventsInstalled()) {
    if (!layer_.readTotals(true)) return DRVRET_ERRO;
    eventsReduction();
  }
  layer_.forgetTotals();
  if (!protocol_.exec('H')) return DRVRET_ERRO;
  protocol_.pause(kReportPauseMs);
  protocol_.waitDsr(0);
  protocol_.waitExecuted(kReportWaitMs);
  if (leaveOpen) reportMark_ = -2;
  forgetCoupon();
  saveDay(false);
  eventReduced();
  return 0;
}

std::int32_t Dataregis::LeituraX(std::int32_t leaveOpen) {
  closeOpenReport();
  layer_.forgetTotals();
  if (!protocol_.exec('G')) {
    reportMark_ = 0;
    return DRVRET_ERRO;
  }
  protocol_.pause(kReportPauseMs);
  protocol_.waitDsr(0);
  if (leaveOpen) {
    reportMark_ = -1;
    textCommand_ = 'j';
    printEndedLine("");
  }
  eventDocument(3);
  protocol_.waitExecuted(kReportWaitMs);
  return 0;
}

std::int32_t Dataregis::LeituraXSePronto(bool check) {
  if (check && protocol_.readStatus(true) && !protocol_.status().busy &&
      !protocol_.status().paper) {
    return DRVRET_ERRO;
  }
  return LeituraX(false);
}

std::int32_t Dataregis::LeituraMF(const char* start, const char* end) {
  // The host's dates go into the command only as digits.
  const auto from = memoryDate(start, "19800101");
  const auto to = memoryDate(end, "20791231");
  if (!from || !to) return DRVRET_PARAMETRO;
  closeOpenReport();
  if (!protocol_.exec('I', "N" + *from + *to)) return DRVRET_ERRO;
  eventDocument(1);
  return 0;
}

std::int32_t Dataregis::EstadoDia() {
  if (!protocol_.status().valid && !protocol_.readStatus(true)) {
    return protocol_.lastError() == 'R' ? 2 : 0;
  }
  const Status& s = protocol_.status();
  if (s.busy) return 1;
  if (!s.paper) return 0;
  if (s.error == 'R' || s.state == 'O') return 2;
  return 1;
}

}  // namespace kx::ecf375ep
