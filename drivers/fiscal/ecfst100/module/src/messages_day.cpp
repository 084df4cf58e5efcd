// The fiscal day: state, paper, opening, readings, the reduction, the
// report title and receipt name, daylight saving and the clock.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/ecfst100/blocks.h"
#include "kx/kxaux/comm.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

// Runs the fiscal day and keeps dayOpen_, title_ and receiptName_ in step with the printer.
// ReadState derives the terminal state from the A2 answer and gates the two ends of the day:
// AbreCaixa goes on only from a closed day, ReducaoZ only from an open one with no sale in
// progress. Both store the outcome through saveDay once the printer has done its part. The
// remaining methods are single readings or clock requests.
constexpr std::uint32_t kDefineMs = 3000;
constexpr std::uint32_t kLateFrameMs = 2000;
constexpr std::size_t kTitleWidth = 26;
constexpr std::size_t kNameWidth = 20;

// Folds only a, and only the letters a to z, so b must be given in capitals.
bool SameText(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

// Combines three sources, later ones overriding earlier: the status letter, the document phase,
// and the times of the last reduction and day start. Letters other than B and C leave dayOpen_ as
// it was. A negative result means the printer could not be read.
std::int32_t St100::ReadState() {
  link_.clearProgress();
  if (!link_.readInfo("A2")) return DRVRET_NAOPRONTO;
  const std::string block = link_.data();
  const Header& f = link_.finalHeader();
  std::int32_t state = TERMINAL_ABERTO;
  switch (f.byte(8)) {
    case 'B':
      dayOpen_ = false;
      break;
    case 'C':
      dayOpen_ = true;
      break;
    case 'D':
      state = TERMINAL_INTERVENCAO;
      break;
    case 'E':
      state = TERMINAL_ERROHARDWARE;
      break;
    default:
      break;
  }
  const std::uint8_t phase = f.byte(11) & 0x70;
  if (phase == 0x10 || phase == 0x20 || phase == 0x30 || f.byte(9) != 'A') {
    dayOpen_ = true;
    state = TERMINAL_VENDAEMANDAMENTO;
  } else if (state == TERMINAL_ABERTO && !dayOpen_) {
    return TERMINAL_FECHADO;
  }
  // The block holds two stamps of 21 characters, an 11 character date and a 10 character time, so
  // the second starts at 21 and its time at 32. A reduction later than the start means the day has
  // ended.
  REGTEMPO reduction{DateAt(block, 0, 11), TimeAt(block, 11, 10)};
  REGTEMPO start{DateAt(block, 21, 11), TimeAt(block, 32, 10)};
  if (KXAUX_ComparaTempo(&reduction, &start) > 0) {
    dayOpen_ = false;
    state = TERMINAL_FECHADO;
  }
  return state;
}

// Answers 0 only when the printer reports one of the 0x60 bits; a failed read answers 1 too.
std::int32_t St100::TemPapel() {
  if (link_.readInfo("A1") && (link_.finalHeader().byte(10) & 0x60) != 0) return 0;
  return 1;
}

// Answers 0 when the read fails, 2 for an open day and 1 otherwise, without touching dayOpen_.
std::int32_t St100::EstadoDia() {
  if (!link_.readInfo("A1")) return 0;
  return link_.finalHeader().byte(8) == 'C' ? 2 : 1;
}

// Picks the title by preference: RELATORIO in any case and as the printer spells it, then a newly
// defined one, then the last title in the table. With none of these, title_ stays as it was and
// only a call with define fails.
bool St100::ReadTitle(bool define) {
  if (!link_.readInfo("F1")) return false;
  const std::string block = link_.data();
  std::string found;
  std::string last;
  for (std::size_t at = 0; at < block.size(); at += kTitleWidth) {
    const std::string t = TrimmedAt(block, at, kTitleWidth);
    if (t.empty()) continue;
    last = t;
    if (found.empty() && SameText(t, "RELATORIO")) found = t;
  }
  if (!found.empty()) {
    title_ = found;
    return true;
  }
  if (define && link_.execOk(42, "RELATORIO", kDefineMs)) {
    title_ = "RELATORIO";
    return true;
  }
  if (!last.empty()) {
    title_ = last;
    return true;
  }
  if (!define) return true;
  link_.setLastCode(kCodeNoTitle);
  return false;
}

bool St100::ReadReceiptName(bool define) {
  if (!link_.readInfo("C4")) return false;
  const std::string block = link_.data();
  std::string last;
  for (std::size_t at = 0; at < block.size(); at += kNameWidth) {
    std::string n = TextAt(block, at, kNameWidth);
    if (n.empty() || n[0] == '-') continue;
    // A leading '+' is not part of the name: "+RECEBIMENTO" is compared as "RECEBIMENTO".
    if (n[0] == '+') n.erase(0, 1);
    n = TrimmedAt(n, 0, n.size());
    if (n.empty()) continue;
    if (n == "RECEBIMENTO") {
      receiptName_ = n;
      return true;
    }
    last = n;
  }
  if (define && link_.execOk(37, "RECEBIMENTO", kDefineMs)) {
    receiptName_ = "RECEBIMENTO";
  } else if (!last.empty()) {
    receiptName_ = last;
  }
  return true;
}

std::int32_t St100::AbreCaixa(std::int32_t) {
  const std::int32_t state = ReadState();
  if (state < 0) return state;
  if (state != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  if (!ReadTitle(true)) return DRVRET_ERRO;
  // The result is ignored: without a usable name receiptName_ keeps its value and the day still
  // opens.
  ReadReceiptName(true);
  if (!exec(15, {})) return DRVRET_NAOPRONTO;
  if (!link_.readInfo("L1")) return DRVRET_NAOPRONTO;
  nOrdemInicial_ = NumberAt(link_.data(), 2, 6);
  saveDay(true);
  link_.acceptLate(kLateFrameMs);
  link_.purge();
  return 0;
}

std::int32_t St100::ReducaoZ(std::int32_t p1) {
  logTrace("Reducao Z (%d)", static_cast<int>(p1));
  const std::int32_t state = ReadState();
  if (state < 0) return DRVRET_NAOPRONTO;
  if (state != TERMINAL_ABERTO) return DRVRET_BLOQUEADO;
  // Waits twenty times the normal timeout: the default 30000 ms becomes ten minutes.
  if (!exec(16, {}, 20 * timeoutRx_)) {
    // Kept because the exchange in ReadState can replace the code the host must see.
    const std::uint16_t code = link_.lastCode();
    // Whether or not its answer came, a reduction after which the printer
    // reports the day closed was done: the day state must say so too.
    const std::int32_t after = ReadState();
    if (after < 0) return DRVRET_NAOPRONTO;
    if (after != TERMINAL_FECHADO) {
      link_.setLastCode(code);
      return code > 10000 ? DRVRET_NAOPRONTO : DRVRET_ERRO;
    }
    link_.setLastCode(0);
  }
  saveDay(false);
  ReadTitle(true);
  return 0;
}

std::int32_t St100::LeituraX(std::int32_t) { return exec(15, {}) ? 0 : DRVRET_NAOPRONTO; }

std::int32_t St100::LeituraXSePronto(bool check) {
  if (check != 0 && link_.readInfo("A1") && (link_.finalHeader().byte(10) & 0x60) != 0) {
    return DRVRET_ERRO;
  }
  // The reading's own result: a reading the printer refused was not made.
  return exec(15, {}) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::LeituraMF(const char* from, const char* to) {
  std::string params;
  for (const char* d : {from, to}) {
    std::string field;
    if (d != nullptr) {
      // Reads at most 8 characters as year, month, day: "20240131" is passed on as day 31, month
      // 1, year 2024. A null or shorter date leaves its field empty, so two missing dates give
      // "||C".
      const std::string t(d, strnlen(d, 8));
      if (t.size() == 8) {
        const unsigned year = static_cast<unsigned>(std::atoi(t.substr(0, 4).c_str()));
        const unsigned month = static_cast<unsigned>(std::atoi(t.substr(4, 2).c_str()));
        const unsigned day = static_cast<unsigned>(std::atoi(t.substr(6, 2).c_str()));
        field = DateParam(day, month, year);
      }
    }
    params += field + "|";
  }
  params += "C";
  return exec(18, params) ? 0 : DRVRET_ERRO;
}

// Mode 0 answers from dayOpen_ without asking the printer, mode 1 reports daylight saving as 2
// (on) or 3 (off), and mode 2 reads the setting and sends the opposite.
std::int32_t St100::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      return dayOpen_ ? 0 : 1;
    case 1:
    case 2: {
      if (!link_.readInfo("I8")) return DRVRET_ERRO;
      bool daylight = false;
      TimeAt(link_.data(), 11, 10, &daylight);
      if (mode == 1) return daylight ? 2 : 3;
      return exec(35, daylight ? "N" : "S") ? 0 : DRVRET_ERRO;
    }
    default:
      return DRVRET_ERRO;
  }
}

// Answers 1 on success and 0 on failure, the reverse of the methods that return 0 or a DRVRET
// code.
std::int32_t St100::LeDataHora(REGTEMPO* out) {
  if (out == nullptr || !link_.readInfo("I8")) return 0;
  REGTEMPO t{DateAt(link_.data(), 0, 11), TimeAt(link_.data(), 11, 10)};
  std::memcpy(out, &t, sizeof t);
  return 1;
}

}  // namespace kx::ecfst100
