// The fiscal day: state, paper, opening, readings, reduction, the day state
// of the printer, daylight saving, the clock and the drawer.
#include <cstdio>
#include <cstring>

#include "kx/kxaux/dates.h"
#include "kx/kxaux/numbers.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

// Reply timeouts in milliseconds, handed to run() as its last argument. The reduction gets by far
// the longest, 900000 ms or 15 minutes.
constexpr std::uint32_t kDocumentMs = 30000;
constexpr std::uint32_t kReportMs = 15000;
constexpr std::uint32_t kReductionMs = 900000;
constexpr std::uint32_t kMemoryMs = 150000;
constexpr std::uint32_t kShortMs = 3000;
constexpr std::uint32_t kDrawerMs = 5000;

// Builds day, month, year with leading zeros: 5, 3, 2024 gives "05032024". The remainders hold the
// result to eight digits whatever the input.
std::string dateField(unsigned day, unsigned month, unsigned year) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%04u", day % 100, month % 100, year % 10000);
  return text;
}

// An 8-digit date as the host gives it (year, month, day), or the fallback.
std::string hostDate(const char* text, const std::string& fallback) {
  // Only a null pointer selects the fallback. Shorter text keeps the zeros it was padded with, so
  // "2024" becomes "00002024", while "20240305" becomes "05032024".
  if (text == nullptr) return fallback;
  char digits[9] = "00000000";
  std::size_t n = 0;
  while (n < 8 && text[n] != '\0') {
    digits[n] = text[n];
    ++n;
  }
  const auto year = static_cast<unsigned>(KXAUX_StrZeroParaLong(digits, 4));
  const auto month = static_cast<unsigned>(KXAUX_StrZeroParaLong(digits + 4, 2));
  const auto day = static_cast<unsigned>(KXAUX_StrZeroParaLong(digits + 6, 2));
  return dateField(day, month, year);
}

}  // namespace

std::int32_t TmFb::Estado() { return ReadState(); }

// A status that cannot be read gives the same 1 as clear paper bits; any of the four bits set
// gives 0.
std::int32_t TmFb::TemPapel() {
  const auto status = readStatus();
  if (!status) return 1;
  return (status->printer & kPrinterPaper) == 0 ? 1 : 0;
}

std::int32_t TmFb::AbreCaixa(std::int32_t flag) {
  link_.logTrace("Abertura de caixa (%d)", static_cast<int>(flag));
  const std::int32_t state = ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_NAOPRONTO;
  // The day opens only from the closed state; any other state is refused before the payment
  // methods are read or a linked payment is forgotten.
  if (state != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  ReadPaymentMethods(true);
  forgetLinked();
  // The field list belongs to the link and is shared by all commands, so it is emptied before each
  // one is filled.
  fields().clear();
  if (!run(0x0805, 0, kDocumentMs)) {
    // A reply lost on the line: the printer's day state says whether it opened.
    const bool opened =
        link_.lastError() < 0 && readStatus() && (lastStatus_->fiscal & kFiscalDayOpen) != 0;
    if (!opened) return DRVRET_ERRO;
  }
  // The day is already open here, so a failure of this optional report does not change the 0
  // returned.
  if (flag != 0) {
    fields().clear();
    run(0x0E01, 4, kReportMs);
  }
  return 0;
}

// Needs an open day. The flag is only logged; the date and time sent come from KXAUX_TempoAtual.
std::int32_t TmFb::ReducaoZ(std::int32_t flag) {
  link_.logTrace("Reducao Z (%d)", static_cast<int>(flag));
  const std::int32_t state = ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_NAOPRONTO;
  if (state != TERMINAL_ABERTO) return DRVRET_BLOQUEADO;
  REGTEMPO now{};
  KXAUX_TempoAtual(&now);
  char time[16];
  std::snprintf(time, sizeof time, "%02u%02u%02u", now.time.hour % 100u, now.time.minute % 100u,
                now.time.second % 100u);
  fields().clear();
  fields().add(dateField(now.date.day, now.date.month, now.date.year));
  fields().add(time);
  if (!run(0x0801, 0, kReductionMs)) {
    // Mirror of the check in AbreCaixa: after a failure on the line, a cleared day-open bit means
    // the reduction took place. A refusal by the printer has no negative lastError and stays a
    // failure.
    const bool reduced =
        link_.lastError() < 0 && readStatus() && (lastStatus_->fiscal & kFiscalDayOpen) == 0;
    if (!reduced) return DRVRET_NAOPRONTO;
  }
  return 0;
}

std::int32_t TmFb::LeituraX(std::int32_t) {
  forgetLinked();
  fields().clear();
  return run(0x0802, 0, kDocumentMs) ? 0 : DRVRET_NAOPRONTO;
}

// The reading's own failure is the answer: a host told 0 would take a
// reading that never printed for done.
std::int32_t TmFb::LeituraXSePronto(bool check) {
  // A status that cannot be read does not stop the reading; only reported paper bits do.
  if (check) {
    const auto status = readStatus();
    if (status && (status->printer & kPrinterPaper) != 0) return DRVRET_ERRO;
  }
  return LeituraX(0) == 0 ? 0 : DRVRET_ERRO;
}

std::int32_t TmFb::LeituraMF(const char* from, const char* to) {
  REGTEMPO now{};
  KXAUX_TempoAtual(&now);
  fields().clear();
  // Missing limits become 01012004 for the start and today for the end.
  fields().add(hostDate(from, dateField(1, 1, 2004)));
  fields().add(hostDate(to, dateField(now.date.day, now.date.month, now.date.year)));
  return run(0x0910, 0, kMemoryMs) ? 0 : DRVRET_NAOPRONTO;
}

std::int32_t TmFb::EstadoDia() {
  fields().clear();
  if (!run(0x0810, 0, kShortMs)) return 0;
  // The fault bit is 0x2000, so this comparison catches it and every higher bit, while the drawer
  // bit 0x1000 alone passes.
  if (link_.reply().printerStatus >= kPrinterFault) return 0;
  return link_.field(1) == "4" ? 2 : 1;
}

// Action 0 tells whether the day is closed, 1 reads the printer's setting (2 for 'S', 3
// otherwise), and 2 sends the change command.
std::int32_t TmFb::HorarioVerao(std::int32_t action) {
  switch (action) {
    case 0:
      return ReadState() == TERMINAL_FECHADO ? 1 : 0;
    case 1:
      fields().clear();
      if (!run(0x0511, 0, kShortMs)) return DRVRET_ERRO;
      return !link_.field(1).empty() && link_.field(1)[0] == 'S' ? 2 : 3;
    case 2:
      fields().clear();
      return run(0x0510, 0, kDocumentMs) ? 0 : DRVRET_ERRO;
    default:
      return DRVRET_ERRO;
  }
}

std::int32_t TmFb::LeDataHora(REGTEMPO* out) {
  if (out == nullptr) return 0;
  REGTEMPO t{};
  // The host's record is zeroed before the exchange, so a failed read leaves no old time in it.
  std::memcpy(out, &t, sizeof t);
  fields().clear();
  if (!run(0x0502, 0, kShortMs)) return 0;
  const std::string date = link_.field(1);
  const std::string time = link_.field(2);
  // Date and time are taken separately: a field that is too short leaves its part zero and the
  // call still returns 1. "05032024" gives day 5, month 3, year 2024.
  if (date.size() >= 8) {
    t.date.day = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(date.c_str(), 2));
    t.date.month = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(date.c_str() + 2, 2));
    t.date.year = static_cast<std::uint16_t>(KXAUX_StrZeroParaLong(date.c_str() + 4, 4));
  }
  if (time.size() >= 6) {
    t.time.hour = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(time.c_str(), 2));
    t.time.minute = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(time.c_str() + 2, 2));
    t.time.second = static_cast<std::uint8_t>(KXAUX_StrZeroParaLong(time.c_str() + 4, 2));
  }
  std::memcpy(out, &t, sizeof t);
  return 1;
}

// Action 0 sends the drawer command first; every action then ends by reading the sensor.
std::int32_t TmFb::Gaveta(std::uint16_t action) {
  if (!gaveta_) return DRVRET_ERRO;
  if (action == 0) {
    fields().clear();
    if (!run(0x0707, 1, kDrawerMs)) return 0;
  }
  const auto status = readStatus();
  const bool sensor = status && (status->printer & kPrinterDrawer) != 0;
  // invertida_ flips the sensor's meaning: a set bit gives 1 normally and 0 when inverted. A
  // failed status read counts as a clear bit.
  return (sensor != invertida_) ? 1 : 0;
}

}  // namespace kx::ecftmfb
