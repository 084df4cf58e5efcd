// The fiscal day: the day check, state, readings, the day's opening and
// the reduction Z.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "kx/kxaux/time.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint32_t kDocumentMs = 90000;
// Fifteen minutes, ten times the limit of the other documents here.
constexpr std::uint32_t kReductionMs = 900000;
// A grand total kept as "%.2lf" text and one read from BCD are the same
// amount when they are this close.
constexpr double kAmountTolerance = 0.001;

// Year first with fixed widths, so comparing two such texts as strings compares the dates.
std::string Ymd(const BcdDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", d.year, d.month, d.day);
  return text;
}

}  // namespace

// Brings the saved state into line with the printer: first whether a day held open was closed,
// then whether one held closed is really open. False means that a needed read failed, not that the
// day is closed, and initPrinter takes it as a printer that does not respond.
bool Mp2550::dayCheck() {
  const bool before = day_.aberto;
  std::uint8_t flags = 0;
  if (!link_.readStatus(&flags)) return false;
  if (day_.aberto) {
    if ((flags & kFlagReduced) != 0) {
      day_.aberto = false;
      logTrace("Novo StFiscal=%02X", flags);
      saveDay();
    } else {
      std::uint8_t bytes[3] = {};
      std::optional<BcdDate> last;
      // If this date cannot be read, last stays empty and the day is left open; closing it takes
      // positive evidence.
      if (link_.readVariable(kVarLastReduction, 3, bytes)) last = BcdToDate(bytes);
      // The opening date is kept as day, month, year and is turned round for the comparison:
      // "05032024" becomes "20240305". Without a usable date the zeros sort before any reduction.
      const std::string opened = day_.dataAbertura.size() == 8
                                     ? day_.dataAbertura.substr(4, 4) +
                                           day_.dataAbertura.substr(2, 2) +
                                           day_.dataAbertura.substr(0, 2)
                                     : std::string("00000000");
      if (last && Ymd(*last) >= opened) {
        std::uint8_t mov[3] = {};
        const bool movRead = link_.readVariable(kVarMovement, 3, mov);
        const auto gt = link_.readBcd(kVarGrandTotal, 9, 2);
        // The grand total grew since the day was opened and nothing moved
        // since the reduction: the day was closed elsewhere.
        if (movRead && mov[0] == 0 && gt && day_.gtInicial < *gt - kAmountTolerance) {
          day_.aberto = false;
          saveDay();
        }
      }
    }
  }
  // This also runs when the block above has just closed the day. A movement date with a day other
  // than 0 is taken as an open day.
  if (!day_.aberto) {
    std::uint8_t mov[3] = {};
    if (!link_.readVariable(kVarMovement, 3, mov)) return false;
    const auto d = BcdToDate(mov);
    if (d && d->day != 0) {
      day_.aberto = true;
      saveDay();
      logTrace("Ident.Data Mov: %02u/%02u/%04u", d->day, d->month, d->year);
    }
  }
  // With ForcaAbertura the state in memory goes back to what it was on entry, whatever the printer
  // showed.
  if (forcaAbertura_) day_.aberto = before;
  return true;
}

// Only the grand total decides the result; if the COO cannot be read, coo_ keeps its earlier
// value. The status is read last so that Estado tests fresh bits.
bool Mp2550::readTotals() {
  const auto gt = link_.readBcd(kVarGrandTotal, 9, 2);
  if (gt) grandTotal_ = *gt;
  if (const auto coo = link_.readBcd(kVarCoo, 3, 0)) coo_ = static_cast<std::uint32_t>(*coo);
  link_.readStatus();
  return gt.has_value();
}

// Three BCD bytes hold six digits: 00 12 34 is 1234. coo_ is left alone, so callers can compare
// before and after without disturbing it.
std::optional<std::uint32_t> Mp2550::readCoo() {
  const auto coo = link_.readBcd(kVarCoo, 3, 0);
  if (!coo) return std::nullopt;
  return static_cast<std::uint32_t>(*coo);
}

std::int32_t Mp2550::Estado() {
  if (!readTotals()) return DRVRET_ERRO;
  // A sale in progress outranks the day state, so it is reported even if the day is held as
  // closed.
  if ((link_.st1() & 0x02) != 0) return TERMINAL_VENDAEMANDAMENTO;
  return day_.aberto ? TERMINAL_ABERTO : TERMINAL_FECHADO;
}

// A status byte of 0x40 or more has at least one of its top two bits set and answers 0. Everything
// else answers 1, an unreadable status included.
std::int32_t Mp2550::TemPapel() {
  if (link_.readStatus() && link_.st1() >= 0x40) return 0;
  return 1;
}

std::int32_t Mp2550::EstadoDia() {
  if (!link_.readStatus()) return 0;
  if ((link_.st1() & 0x30) != 0 || (link_.st2() & 0x60) != 0) return 0;
  return 1;
}

// Refused when today's reduction is done or when dayCheck finds the day already open. Otherwise a
// reading X opens the day, and only after it has printed is the new state saved.
std::int32_t Mp2550::AbreCaixa(std::int32_t flag) {
  logTrace("Solicitado Abertura de Caixa");
  std::uint8_t flags = 0;
  if (!link_.readVariable(kVarFlags, 1, &flags)) return DRVRET_ERRO;
  if ((flags & kFlagReduced) != 0) {
    logTrace("Reducao Jah efetuada no DIA");
    return DRVRET_ERRO;
  }
  namesHeld_ = readPaymentNames();
  totalisersHeld_ = readTotaliserNames();
  dayCheck();
  if (!readTotals() || day_.aberto) return DRVRET_ERRO;
  // Taken before the reading because the reading moves the COO. The day's record must start from
  // the values that stood before it.
  const std::uint32_t coo = coo_;
  const double gt = grandTotal_;
  if (LeituraX(flag) != 0) return DRVRET_ERRO;
  const auto today = PrinterDate(link_);
  if (!today) return DRVRET_ERRO;
  day_.dataAbertura = *today;
  day_.nOrdemInicial = coo;
  day_.gtInicial = gt;
  day_.aberto = true;
  saveDay();
  return 0;
}

std::int32_t Mp2550::ReducaoZ(std::int32_t flag) {
  if (!dayCheck() || !readTotals()) return DRVRET_ERRO;
  if (!day_.aberto) {
    dayClosed();
    return DRVRET_ERRO;
  }
  // If this fails although the reduction was printed, the day stays open in the record; the next
  // dayCheck then sees the printer's reduced flag and closes it.
  if (!link_.execute(kCmdReduction, {}, kReductionMs) || !link_.waitReady(kReductionMs)) {
    return DRVRET_ERRO;
  }
  day_.aberto = false;
  saveDay();
  if (flag) lastDocument_ = kLastReduced;
  return 0;
}

std::int32_t Mp2550::LeituraX(std::int32_t flag) {
  const auto before = readCoo();
  if (!before) return DRVRET_ERRO;
  // The clock starts before the command, so time spent printing counts against the final wait for
  // the COO too. The unsigned subtraction below stays right when the counter wraps.
  const std::uint32_t start = KXAUX_GetCurrentTime();
  if (!link_.execute(kCmdReadingX, {}, kDocumentMs)) return DRVRET_ERRO;
  if (!link_.waitReady(kDocumentMs)) return DRVRET_ERRO;
  for (;;) {
    const auto now = readCoo();
    if (!now) return DRVRET_ERRO;
    // A changed COO is the proof that the reading was printed; being ready again is not enough.
    if (*now != *before) {
      logTrace("MUDOU NORDEM de %lu para %lu", static_cast<unsigned long>(*before),
               static_cast<unsigned long>(*now));
      break;
    }
    if (KXAUX_GetCurrentTime() - start >= kDocumentMs) return DRVRET_ERRO;
    std::uint32_t pause = 0;
    KXAUX_Yield(&pause, 0);
  }
  // With the flag set, the document is left in text mode for the host's own lines, starting with a
  // blank one. If that line fails, text mode is switched off again.
  if (flag) {
    line_.clear();
    lastDocument_ = kLastReadingX;
    line_.setTextMode(true);
    if (!line_.print(" ", IMP_FIMLINHA, kDocumentMs)) {
      line_.setTextMode(false);
      return DRVRET_ERRO;
    }
  }
  return 0;
}

// The reading's own failure is the answer: a host that asked for a reading
// must not take one that never printed for done.
std::int32_t Mp2550::LeituraXSePronto(bool check) {
  // A status that cannot be read does not stop the attempt, since LeituraX reports a silent
  // printer itself.
  if (check != 0 && link_.readStatus() && link_.st1() >= 0x40) return DRVRET_ERRO;
  return LeituraX(0);
}

std::int32_t Mp2550::LeituraMF(const char* start, const char* end) {
  // Dates come as year, month, day and cannot begin with "0000", so that prefix marks a reduction
  // counter. One such argument is enough to have both treated as counters.
  const bool startCounter = start != nullptr && std::strncmp(start, "0000", 4) == 0;
  const bool endCounter = end != nullptr && std::strncmp(end, "0000", 4) == 0;
  std::string params;
  auto field = [](const char* text, const char* fallback) {
    std::string s = text != nullptr ? text : fallback;
    // Null or short text takes the default, which also guarantees the eight characters that the
    // substr calls need.
    if (s.size() < 8) s = fallback;
    return s;
  };
  if (startCounter || endCounter) {
    // Counters drop their first two digits: "00000012" is sent as "000012".
    params = field(start, "00000001").substr(2, 6) + field(end, "00009999").substr(2, 6);
  } else {
    for (const std::string& date : {field(start, "19960101"), field(end, "19531231")}) {
      // Dates are turned round and lose the century: "20240305" is sent as "050324".
      params += date.substr(6, 2) + date.substr(4, 2) + date.substr(2, 2);
    }
  }
  params += 'I';
  if (!link_.execute(kCmdMemoryReading, params, kDocumentMs) || !link_.waitReady(kDocumentMs)) {
    return DRVRET_ERRO;
  }
  return 0;
}

}  // namespace kx::ecfmp2550
