// The fiscal day: state, opening, readings, reduction and the memory
// reading.
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/dates.h"

namespace kx::ecfelginfs {
namespace {

// Runs the printer's day on status bits and counters, with most calls reading the status afresh
// before they test a bit. AbreCaixa ties the rest together: cleanup, a closed Estado, a printed
// LeituraX, then the starting counters kept and saved. Estado later holds the kept reduction
// counter against the printer's, and ReducaoZ saves the day with false. Since cleanup resets
// lastDocument_, a reading records its own mark only after its command has succeeded.
constexpr std::uint32_t kCounterLimit = 9999;

// Null passes because LeituraMF puts a default in its place, while an empty text fails. Only
// digits are checked, not the calendar: 20241399 passes.
bool EightDigits(const char* text) {
  if (text == nullptr) return true;
  const std::string_view t = fiscal::hostText(text, 16);
  if (t.size() != 8) return false;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Answers 1 only when it ended an open non-fiscal document, which CancelaCupom takes as its whole
// job; 0 also covers an unreadable status and a failed end.
std::int32_t Elgin::cleanup() {
  lastDocument_ = kLastNone;
  if (!commands_.readStatus()) return 0;
  if (commands_.bit(3, 0)) link_.command(kCmdRelease, std::string_view{}, kReleaseMs);
  if (commands_.bit(0, 1)) {
    return link_.command(kCmdEndNonFiscal, std::string_view{}, kEndNonFiscalCleanupMs) ? 1 : 0;
  }
  return 0;
}

std::int32_t Elgin::Estado() {
  if (!commands_.readStatus()) return DRVRET_NAOPRONTO;
  if (commands_.bit(0, 0) || commands_.bit(0, 1)) return TERMINAL_VENDAEMANDAMENTO;
  if (commands_.bit(0, 3)) return TERMINAL_INTERVENCAO;
  if (!commands_.bit(0, 5) && !terminalAberto()) return TERMINAL_FECHADO;
  // A day whose reduction counter moved since it opened was closed by a
  // reduction made elsewhere.
  if (nReducoes_ != 0) {
    // A counter that is unreadable or above the limit proves nothing, so the day stays open. A
    // stored 0, which AbreCaixa leaves after a failed read, skips this check altogether.
    const auto crz = commands_.registerNumber(kRegCrz);
    if (crz && *crz <= kCounterLimit && *crz != nReducoes_) {
      logError("Estado Fechado: NReducoes Anterior =%lu != da Atual=%lu",
               static_cast<unsigned long>(nReducoes_), static_cast<unsigned long>(*crz));
      return TERMINAL_FECHADO;
    }
  }
  return TERMINAL_ABERTO;
}

// An unreadable status also gives 1, so 1 does not prove that the printer answers.
std::int32_t Elgin::TemPapel() { return commands_.readStatus() && commands_.bit(2, 6) ? 0 : 1; }

std::int32_t Elgin::EstadoDia() {
  if (!commands_.readStatus() || commands_.bit(2, 0)) return 0;
  return commands_.bit(0, 5) ? 2 : 1;
}

std::int32_t Elgin::AbreCaixa(std::int32_t flag) {
  if (!commands_.readStatus()) return DRVRET_NAOPRONTO;
  cleanup();
  const std::int32_t state = Estado();
  if (state < 0) return state;
  if (state != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  if (LeituraX(flag) != 0) return DRVRET_NAOPRONTO;
  const auto coo = commands_.registerNumber(kRegCoo);
  const auto crz = commands_.registerNumber(kRegCrz);
  const auto gt = commands_.registerAmount(kRegGrandTotal);
  // A register that could not be read becomes 0 and does not undo the opening, as the reading is
  // already printed.
  nOrdemInicial_ = coo.value_or(0);
  nReducoes_ = crz.value_or(0);
  gtInicial_ = gt.value_or(0);
  saveDay(true);
  return 0;
}

std::int32_t Elgin::ReducaoZ(std::int32_t flag) {
  if (!commands_.readStatus()) return DRVRET_NAOPRONTO;
  cleanup();
  const auto before = commands_.registerNumber(kRegCrz);
  if (!link_.command(kCmdReduction, flag ? "1" : "0", kReadingMs)) {
    // Made although its answer was lost: the reduction counter moved on.
    const int error = link_.errorNumber();
    const auto after =
        error == kErrNoAnswer && before ? commands_.registerNumber(kRegCrz) : std::nullopt;
    // With 120 before, only 121 counts as done. Without a first value a lost answer stays a
    // failure.
    if (!(after && *after == *before + 1)) {
      link_.setErrorNumber(error);
      return DRVRET_NAOPRONTO;
    }
    link_.setErrorNumber(0);
  }
  if (flag) lastDocument_ = kLastReduced;
  saveDay(false);
  return 0;
}

std::int32_t Elgin::LeituraX(std::int32_t flag) {
  if (!commands_.readStatus()) return DRVRET_NAOPRONTO;
  cleanup();
  if (!link_.command(kCmdReadingX, flag ? "1" : "0", kReadingMs)) return DRVRET_NAOPRONTO;
  if (flag) lastDocument_ = kLastReadingX;
  return 0;
}

// The reading's own failure is the answer: the host must not take a
// reading that never printed for one that did.
std::int32_t Elgin::LeituraXSePronto(bool check) {
  const bool status = commands_.readStatus();
  if (check != 0 && status && commands_.bit(2, 6)) return DRVRET_ERRO;
  if (!status) return DRVRET_ERRO;
  cleanup();
  return link_.command(kCmdReadingX, "0", kReadingMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin::LeituraMF(const char* start, const char* end) {
  // Dates are AAAAMMDD; anything else would send characters from outside
  // the host's text.
  if (!EightDigits(start) || !EightDigits(end)) return refuse("LeituraMF: data invalida");
  std::string from = start != nullptr ? std::string(fiscal::hostText(start, 16)) : "19950101";
  std::string to;
  if (end != nullptr) {
    to = fiscal::hostText(end, 16);
  } else {
    REGTEMPO now{};
    KXAUX_TempoAtual(&now);
    char text[16] = {};
    KXAUX_TempoParaAscii(&now, text);
    to.assign(text, 8);
  }
  // Turns AAAAMMDD into DDMMAA, so 20240315 becomes 150324. The length check above keeps substr
  // within the text.
  const auto ddmmyy = [](const std::string& d) {
    return d.substr(6, 2) + d.substr(4, 2) + d.substr(2, 2);
  };
  return link_.command(kCmdMemoryReading, ddmmyy(from) + ddmmyy(to), kMemoryReadingMs)
             ? 0
             : DRVRET_ERRO;
}

}  // namespace kx::ecfelginfs
