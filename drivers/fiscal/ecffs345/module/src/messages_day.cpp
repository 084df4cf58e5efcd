// The day: state, paper, opening, readings, reduction, day state and the
// operator line.
#include <cstdio>
#include <cstring>

#include "fs345_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs345 {
namespace {

using daruma::EightDigits;

// Carries out the host's messages about the fiscal day, from opening and readings to the
// reduction, plus the operator line, daylight flag and clock. Messages that act on the printer
// first drop the cached records in commands_, so that what is read next is fresh. AbreCaixa prints
// its opening reading through LeituraX and keeps the reduction counter in nReducoes_, which
// ReducaoZ later needs to recognise a reduction already made. context_ records whether a reading
// was left open or the day was reduced, and AbreNaoFiscal decides by it.
constexpr int kReadingTries = 3;
constexpr std::uint32_t kReadingRetryPauseMs = 500;
constexpr std::size_t kDateDigits = 8;

}  // namespace

std::int32_t Fs345::Operador(const char* code, const char* name) {
  const std::string c = daruma::TranslatePrint(fiscal::hostText(code, fiscal::kCodeLength));
  const std::string n = daruma::TranslatePrint(fiscal::hostText(name, fiscal::kNameLength));
  char data[64];
  // An empty code sends 'O' and 20 blanks, whatever the name holds.
  if (c.empty()) {
    std::snprintf(data, sizeof data, "O%20s", "");
  } else {
    std::snprintf(data, sizeof data, "O%s %-20s", c.c_str(), n.c_str());
  }
  // Always the operator line's 21 bytes, whatever the code's length.
  std::string line(data);
  // Code "12" with name "MARIA" gives 24 bytes, cut here to "O12 MARIA" and 12 blanks; a longer
  // code leaves less room for the name.
  line.resize(21, ' ');
  commands_.dropCaches();
  link_.command(kCmdOperator, line, kOperatorMs);
  // The frame keeps the codes.
  return FiscalDriver::Operador(code, name);
}

std::int32_t Fs345::Estado() {
  const auto state = commands_.state(terminalAberto());
  return state ? *state : DRVRET_NAOPRONTO;
}

std::int32_t Fs345::TemPapel() {
  // A status that cannot be read counts as paper present; LeituraX, called next by
  // LeituraXSePronto, asks for the status itself and answers not ready.
  if (link_.status() && (link_.statusBit(0, 1) || link_.statusBit(1, 1))) return 0;
  return 1;
}

std::int32_t Fs345::EstadoDia() {
  if (!link_.status()) return 0;
  // This bit is tested first, so 2 wins when both bits are set. An unreadable status answers 0,
  // the same as the second bit.
  if (link_.statusBit(1, 2)) return 2;
  if (link_.statusBit(1, 8)) return 0;
  return 1;
}

std::int32_t Fs345::AbreCaixa(std::int32_t p1) {
  if (!link_.status()) return DRVRET_NAOPRONTO;
  commands_.dropCaches();
  commands_.closePending();
  context_ = kContextNone;
  const auto state = commands_.state(terminalAberto());
  if (!state) return DRVRET_NAOPRONTO;
  // Only a closed day is opened; in any other state nothing is printed.
  if (*state != kStateClosed) return DRVRET_BLOQUEADO;
  if (LeituraX(p1 != 0) != 0) return DRVRET_NAOPRONTO;
  // Read after the reading is printed. If the counters cannot be read the day still opens, with
  // zeros kept in their place.
  if (commands_.readCounters()) {
    nOrdemInicial_ = commands_.counters().firstDocument;
    nReducoes_ = commands_.counters().reductions;
  } else {
    nOrdemInicial_ = 0;
    nReducoes_ = 0;
  }
  saveDay(true);
  return 0;
}

std::int32_t Fs345::LeituraX(std::int32_t keepOpen) {
  if (!link_.status()) return DRVRET_NAOPRONTO;
  commands_.dropCaches();
  commands_.closePending();
  context_ = kContextNone;
  // Here the plain reading goes out first and the one kept open follows in the loop. A failure of
  // this first command is not retried.
  if (commands_.mfd() && keepOpen &&
      !link_.command(kCmdReadingX, std::string_view{}, kReadingXMs)) {
    return DRVRET_NAOPRONTO;
  }
  for (int attempt = 0; attempt < kReadingTries; ++attempt) {
    if (link_.command(keepOpen ? kCmdReadingXOpen : kCmdReadingX, std::string_view{},
                      kReadingXMs)) {
      // With this context AbreNaoFiscal answers 0 without printing another reading.
      if (keepOpen) context_ = kContextReadingX;
      return 0;
    }
    // Only errors 35 and 36 are worth another try; any other ends the message at once.
    if (link_.errorCode() != 35 && link_.errorCode() != 36) return DRVRET_NAOPRONTO;
    // The pause follows every such refusal, the last included, so three refusals add 1500 ms of
    // waiting.
    std::uint32_t pause = kReadingRetryPauseMs;
    yield(&pause, 1);
    while (yield(&pause, 0) == 0) {
    }
  }
  return DRVRET_NAOPRONTO;
}

// The host learns whether the reading was printed.
std::int32_t Fs345::LeituraXSePronto(bool check) {
  if (check != 0 && TemPapel() == 0) return DRVRET_ERRO;
  return LeituraX(false);
}

// Dates come from the host as text: each must hold its eight digits before
// any of them is read.
std::int32_t Fs345::LeituraMF(const char* start, const char* end) {
  char first[16] = "19950101";
  char last[32];
  if (start != nullptr) {
    if (!EightDigits(start)) return refuse("LeituraMF: data inicial invalida");
    // Eight digits replace the eight of the default, and the terminator after them stays.
    std::memcpy(first, start, kDateDigits);
  }
  if (end != nullptr) {
    if (!EightDigits(end)) return refuse("LeituraMF: data final invalida");
    std::memcpy(last, end, kDateDigits);
    // Unlike first, last starts uninitialised, so the terminator must be written.
    last[kDateDigits] = '\0';
  } else {
    REGTEMPO now{};
    KXAUX_TempoAtual(&now);
    // The time digits do no harm: the format below takes only the first eight characters.
    std::snprintf(last, sizeof last, "%04u%02u%02u%02u%02u%02u", now.date.year, now.date.month,
                  now.date.day, now.time.hour, now.time.minute, now.time.second);
  }
  // yyyymmdd: day, month and the year's last two digits of each.
  char data[16];
  // From 20261201 to 20261217 this builds "x011226171226", 13 characters.
  std::snprintf(data, sizeof data, "x%.2s%.2s%.2s%.2s%.2s%.2s", first + 6, first + 4, first + 2,
                last + 6, last + 4, last + 2);
  commands_.dropCaches();
  return link_.command(kCmdMemoryReading, data, kMemoryReadingMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Fs345::ReducaoZ(std::int32_t) {
  if (!link_.status()) return DRVRET_NAOPRONTO;
  commands_.dropCaches();
  commands_.closePending();
  context_ = kContextNone;
  if (!commands_.readCoupon()) return DRVRET_NAOPRONTO;
  const CouponRecord printer = commands_.coupon();
  REGDATA today{};
  KXAUX_DataAtual(&today);
  // The computer and the printer must agree on the day before the reduction is sent, as it cannot
  // be taken back.
  if (today.year != printer.date.year || today.month != printer.date.month ||
      today.day != printer.date.day) {
    link_.setErrorCode(kErrDateMismatch);
    logError("Data do micro diferente da impressora na Reducao Z");
    return DRVRET_NAOPRONTO;
  }
  // The counter value is only good for comparison when this read succeeded, hence the flag kept
  // beside it.
  const bool countersBefore = commands_.readCounters();
  const std::uint32_t crzBefore = commands_.counters().reductions;
  char date[8];
  char time[8];
  KXAUX_DataParaAscii(&printer.date, date);
  KXAUX_HoraParaAscii(&printer.time, time);
  // Date and time are the printer's own, from the coupon record, six characters each.
  const std::string data = std::string(date, 6) + std::string(time, 6);
  commands_.dropCaches();
  const std::uint32_t reductionMs = commands_.probeMfd() ? kReductionMfdMs : kReductionMs;
  bool done = link_.command(kCmdReduction, data, reductionMs);
  if (!done) {
    // The answer may be lost although the printer reduced the day, or this
    // is the host's retry of a reduction the printer already made: the
    // reduction counter tells.
    const int error = link_.errorCode();
    commands_.dropCaches();
    if (commands_.readCounters()) {
      const std::uint32_t crz = commands_.counters().reductions;
      // With 4 reductions before and 5 now, this command did the work. For a retry the counter was
      // already 5 before, so it is compared with the 4 stored at the opening, and only for error
      // 23 with the day still marked open.
      done = (countersBefore && crz > crzBefore) ||
             (error == 23 && terminalAberto() && crz > nReducoes_);
    }
    if (!done) {
      link_.setErrorCode(error);
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorCode(kNoError);
  }
  context_ = kContextReduced;
  // Text still waiting for its end of line must not be printed after the reduction.
  commands_.discardPendingLine();
  saveDay(false);
  return 0;
}

// Mode 0 answers 1 when the day is closed; mode 1 answers 2 with the flag on, 3 with it off and 0
// if it cannot be read; mode 2 switches the flag.
std::int32_t Fs345::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0: {
      const auto state = commands_.state(terminalAberto());
      return state && *state == kStateClosed ? 1 : 0;
    }
    case 1:
      if (!commands_.readConfig()) return 0;
      return commands_.config()[kDaylightByte] == '1' ? 2 : 3;
    case 2: {
      if (!commands_.readConfig()) return DRVRET_ERRO;
      // A reference into the record just read, so the switch changes this one byte and the others
      // keep their values.
      char& flag = commands_.config()[kDaylightByte];
      flag = flag == '0' ? '1' : '0';
      commands_.dropCaches();
      return commands_.writeConfig() ? 0 : DRVRET_ERRO;
    }
    default:
      return DRVRET_ERRO;
  }
}

std::int32_t Fs345::LeDataHora(REGTEMPO* out) {
  REGTEMPO moment{};
  const bool read = commands_.readClock(&moment);
  // The host's record is filled even when the clock could not be read; the return value tells the
  // two apart.
  if (out != nullptr) std::memcpy(out, &moment, sizeof moment);
  return read ? 1 : 0;
}

}  // namespace kx::ecffs345
