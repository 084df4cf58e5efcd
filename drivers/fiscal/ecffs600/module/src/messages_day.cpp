// The day: state, paper, opening with the payment names, readings,
// reduction, the operator line, daylight saving and the clock.
#include <cstdio>
#include <cstring>

#include "fs600_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs600 {
namespace {

using daruma::EightDigits;

constexpr std::size_t kDateDigits = 8;
constexpr std::size_t kOperatorColumns = 20;
constexpr std::size_t kNameColumns = 15;

}  // namespace

// The line is exactly 20 columns: code "12" and name "ANA" give "12 ANA" and 14 blanks, and a
// longer name is cut. An empty code sends a blank line. The printer's answer doesn't affect the
// result, which comes from the base class.
std::int32_t Fs600::Operador(const char* code, const char* name) {
  const std::string c = daruma::TranslatePrint(fiscal::hostText(code, fiscal::kCodeLength));
  const std::string n = daruma::TranslatePrint(fiscal::hostText(name, fiscal::kNameLength));
  char data[64];
  if (c.empty()) {
    std::snprintf(data, sizeof data, "%20s", "");
  } else {
    std::snprintf(data, sizeof data, "%s %-20s", c.c_str(), n.c_str());
  }
  std::string line(data);
  line.resize(kOperatorColumns);
  link_.command('C', kOperator, line, kSettingMs);
  // The frame keeps the codes.
  return FiscalDriver::Operador(code, name);
}

std::int32_t Fs600::Estado() {
  const auto s = state();
  return s ? *s : DRVRET_NAOPRONTO;
}

// An unreadable status gives 1, the same as a clear bit, so 0 is returned only on a positive
// reading.
std::int32_t Fs600::TemPapel() { return link_.status() && link_.statusBit(3, 1) ? 0 : 1; }

// The order of the tests matters: when both bits are set the result is 2. A status that can't be
// read gives 0, just like the second bit.
std::int32_t Fs600::EstadoDia() {
  if (!link_.status()) return 0;
  if (link_.statusBit(3, 4)) return 2;
  if (link_.statusBit(5, 2)) return 0;
  return 1;
}

// Sends the payment names to registers one above their index, matching the modalidade + 1 used by
// FechaCupom: index 1 with "CARTAO" goes out as "02CARTAO" padded to 17 characters. Index 0 is set
// to DINHEIRO but not sent, and empty names are skipped.
bool Fs600::programNames() {
  paymentNames_[0] = "DINHEIRO";
  bool result = true;
  for (std::size_t i = 1; i < paymentNames_.size(); ++i) {
    if (paymentNames_[i].empty()) continue;
    char data[32];
    std::snprintf(data, sizeof data, "%02u%-15.15s", static_cast<unsigned>(i + 1),
                  paymentNames_[i].c_str());
    if (!link_.command('C', kPaymentName, data, kSettingMs)) {
      result = false;
      // A refused name doesn't stop the others, but when the outcome is unknown the rest is not
      // attempted.
      if (link_.errorCode() == kErrUnknown) return false;
    }
  }
  char data[32];
  std::snprintf(data, sizeof data, "%02u%-15.*s", 2U, static_cast<int>(kNameColumns),
                "COMPROVANTE");
  if (!link_.command('C', kReceiptName, data, kSettingMs)) return false;
  return result;
}

// Opens the day only from the closed state, and the day is saved as open only after the reading
// succeeded, so a failed reading lets the host try the whole call again.
std::int32_t Fs600::AbreCaixa(std::int32_t) {
  commands_.closePending();
  const auto s = state();
  if (!s) return DRVRET_NAOPRONTO;
  if (*s != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  // The result is not used: a name the printer refuses does not keep the day from opening.
  programNames();
  if (LeituraX(0) != 0) return DRVRET_NAOPRONTO;
  saveDay(true);
  return 0;
}

std::int32_t Fs600::LeituraX(std::int32_t) {
  // Checked first so that pending work is left alone when the printer does not answer.
  if (!link_.status()) return DRVRET_NAOPRONTO;
  commands_.closePending();
  return link_.command('F', kReadingX, "0", kReadingXMs) ? 0 : DRVRET_NAOPRONTO;
}

// The host learns whether the reading was printed.
std::int32_t Fs600::LeituraXSePronto(bool check) {
  // With the check on, this bit ends the call before anything is sent. An unreadable status falls
  // through to LeituraX, which reports the failure itself.
  if (check != 0 && link_.status() && link_.statusBit(3, 1)) return DRVRET_ERRO;
  return LeituraX(0);
}

// Host texts must hold their eight digits before any of them is read.
std::int32_t Fs600::LeituraMF(const char* start, const char* end) {
  if (start != nullptr && !EightDigits(start)) return refuse("LeituraMF: inicio invalido");
  if (end != nullptr && !EightDigits(end)) return refuse("LeituraMF: fim invalido");
  // A year of "0000" marks a reduction number instead of a date, so "00000012" is reduction 12.
  // One such bound is enough to have both read as reductions.
  const bool byReduction = (start != nullptr && std::strncmp(start, "0000", 4) == 0) ||
                           (end != nullptr && std::strncmp(end, "0000", 4) == 0);
  char first[16];
  char last[16];
  char data[32];
  if (byReduction) {
    // Eight bytes are copied without a terminator, so the formats below must keep their precisions
    // to stay within them. A missing bound gives the widest range: both missing on the date path
    // means 1 January 2000 to today.
    std::memcpy(first, start != nullptr ? start : "00000001", kDateDigits);
    std::memcpy(last, end != nullptr ? end : "00009999", kDateDigits);
    // Only the last four digits are sent: "00000012" with no end becomes "300129999".
    std::snprintf(data, sizeof data, "3%.4s%.4s", first + 4, last + 4);
  } else {
    std::memcpy(first, start != nullptr ? start : "20000101", kDateDigits);
    if (end != nullptr) {
      std::memcpy(last, end, kDateDigits);
    } else {
      REGDATA today{};
      KXAUX_DataAtual(&today);
      std::snprintf(last, sizeof last, "%04u%02u%02u", today.year % 10000U, today.month % 100U,
                    today.day % 100U);
    }
    // The pairs are picked from the back to turn year-month-day into day-month-year with a
    // two-digit year: "20240315" goes out as "150324".
    std::snprintf(data, sizeof data, "3%.2s%.2s%.2s%.2s%.2s%.2s", first + 6, first + 4, first + 2,
                  last + 6, last + 4, last + 2);
  }
  return link_.command('F', kMemoryReading, data, kMemoryReadingMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Fs600::ReducaoZ(std::int32_t) {
  if (!link_.status()) return DRVRET_NAOPRONTO;
  commands_.closePending();
  REGTEMPO clock{};
  if (!commands_.readClock(&clock)) return DRVRET_ERRO;
  // Must be read before the reduction, as it is the only thing to compare with if the answer is
  // lost. When it can't be read, the reduction still goes ahead but a lost answer is then reported
  // as a failure.
  const auto crzBefore = number(kRegCrz);
  char date[8];
  char time[8];
  KXAUX_DataParaAscii(&clock.date, date);
  KXAUX_HoraParaAscii(&clock.time, time);
  const std::string data = std::string(date, 6) + std::string(time, 6);
  if (!link_.command('F', kReduction, data, kReductionMs)) {
    // Reduced although the answer was lost: the reduction counter moved.
    const int error = link_.errorCode();
    const auto crz = error == kErrUnknown && crzBefore ? number(kRegCrz) : std::nullopt;
    if (!(crz && *crz > *crzBefore)) {
      link_.setErrorCode(error);
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorCode(kNoError);
  }
  saveDay(false);
  return 0;
}

// Mode 0 tells whether the terminal is closed, mode 1 gives 3 for off, 2 for on and 0 for
// unreadable, and mode 2 switches to the opposite setting.
std::int32_t Fs600::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0: {
      const auto s = state();
      return s && *s == TERMINAL_FECHADO ? 1 : 0;
    }
    case 1: {
      const auto on = number(kRegDaylight);
      if (!on) return 0;
      return *on == 0 ? 3 : 2;
    }
    case 2: {
      const auto on = number(kRegDaylight);
      // The new value is derived from the current one, so without a reading nothing is sent.
      if (!on) return DRVRET_ERRO;
      return link_.command('C', kDaylight, *on == 0 ? "1" : "0", kDaylightMs) ? 0 : DRVRET_ERRO;
    }
    default:
      return DRVRET_ERRO;
  }
}

// Returns 1 for success, unlike the methods here that use 0. On failure the host's buffer keeps
// its content.
std::int32_t Fs600::LeDataHora(REGTEMPO* out) {
  REGTEMPO moment{};
  const bool read = commands_.readClock(&moment);
  if (out != nullptr && read) std::memcpy(out, &moment, sizeof moment);
  return read ? 1 : 0;
}

}  // namespace kx::ecffs600
