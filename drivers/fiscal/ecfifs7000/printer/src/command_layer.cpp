/*
 * Turns the printer's raw answers into the state, totals, rates and name indexes kept in the
 * object, and sends it text and line feeds. Commands go out through the shared Protocol object,
 * which holds one answer at a time, so fields must be copied out before the next command. Field
 * positions come mostly from the Layout row, while DayLink supplies, and on a status read may
 * receive, the open or closed day. Register values are reused while the protocol's stamp is
 * current, and tax rates until they are unloaded. Text collects in a pending line until an
 * end-of-line flag, a null text or the length limit sends it.
 */
#include "kx/ecfifs7000/command_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"

namespace kx::ecfifs7000 {
namespace {

constexpr unsigned kFullStatus = 28;
constexpr unsigned kRegisters = 27;
constexpr unsigned kTables = 29;
constexpr unsigned kNames = 38;
constexpr unsigned kEndDocument = 12;
constexpr unsigned kPrint = 8;
constexpr std::uint32_t kDocumentWaitMs = 60000;
constexpr std::uint32_t kNothingPauseMs = 100;
constexpr int kRefusalsInRow = 3;
constexpr std::uint32_t kRatesDrainGapMs = 500;
constexpr std::uint32_t kRatesDrainLimitMs = 3000;
constexpr std::uint32_t kReadyWaitMs = 1000;

// Leading blanks stay, since readReceiptNames tests the first character of a name for a space. A
// field of blanks only becomes empty, which that method takes as the end of the table.
std::string trimRight(std::string s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// An empty text passes as all digits, so callers must ask for a fixed width.
bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equalNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: toupper on a negative char, such as an accented letter, is undefined.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

// The checks run by precedence: intervention, then a sale or receipt in progress, then a reduction
// done today, then the day byte. The first that settles the state returns. No answer leaves state
// -4 and a refusal -1, both with false.
bool CommandLayer::fullStatus() {
  if (!p_.commandPatient(kFullStatus)) {
    state_ = -4;
    return false;
  }
  if (!p_.done()) {
    state_ = -1;
    return false;
  }
  const Layout& l = layout_;
  state_ = TERMINAL_ABERTO;
  dst_ = p_.at(l.dst) == 'S' ? 2 : 3;
  if (l.intervention != 0 && p_.at(l.intervention) == 'S') {
    state_ = TERMINAL_INTERVENCAO;
    return true;
  }
  const std::string last = documentName();
  const char docState = documentState();
  if (l.sellingByCouponFlag) {
    if ((last == " VENDAS " || last == "N.FISCAL" || last == "CANCELOU") && day_.couponOpen()) {
      state_ = TERMINAL_VENDAEMANDAMENTO;
      return true;
    }
  } else {
    if ((docState == 'P' || docState == 'E') && (last == " VENDAS " || last == "N.FISCAL")) {
      p_.trace("Vendendo Status=%c, Trn=%.8s", docState, last.c_str());
      state_ = TERMINAL_VENDAEMANDAMENTO;
      return true;
    }
    // The amount still to pay is only traced; it does not decide the state.
    const double toPay = p_.number(l.toPay, 12, 2);
    if (toPay > 0.001) p_.trace("Vendendo Falta=%lf", toPay);
    if (day_.receiving()) {
      p_.trace("Vendendo Recebendo=true");
      state_ = TERMINAL_VENDAEMANDAMENTO;
      return true;
    }
  }
  if (l.reductionDone != 0 && p_.at(l.reductionDone) == 'S') {
    if (day_.terminalAberto()) {
      day_.setTerminalAberto(false);
      state_ = TERMINAL_FECHADO;
    }
    return true;
  }
  const char reduction = p_.at(l.day);
  // 'F' from the printer overrules a host that believes the day is closed, and the day state is
  // rewritten. The opposite mismatch is left alone: with 'N' or 'S' a day the host holds open
  // stays open.
  if (reduction == 'F') {
    if (!day_.terminalAberto()) {
      p_.logError("ATENCAO 1: Sincronizacao de Abertura");
      day_.setTerminalAberto(true);
    }
  } else if (reduction == 'N' || reduction == 'S') {
    if (!day_.terminalAberto()) state_ = TERMINAL_FECHADO;
  }
  return true;
}

double CommandLayer::taxTotal(char code) const {
  switch (code) {
    case 'F':
      return regs_.substitution;
    case 'I':
      return regs_.exempt;
    case 'N':
      return regs_.notTaxed;
    case '@':
      return 0;
    default:
      // The codes are consecutive ASCII characters: '1' gives index 0, '9' gives 8, ':' gives 9
      // and '?' gives 14, the last element.
      if (code >= '1' && code <= '?') return regs_.taxTotals[code - '1'];
      return 0;
  }
}

bool CommandLayer::registerPage(const char* page) {
  return layout_.registersPatient ? p_.commandPatient(kRegisters, page)
                                  : p_.command(kRegisters, page);
}

// False comes from a page without an answer, or from no page being accepted. A refused page is
// skipped and its fields keep their earlier values, except the serial, which is cleared first.
bool CommandLayer::readRegisters(bool onlyFirst) {
  if (!onlyFirst) {
    if (p_.cacheCurrent()) return true;
    if (!fullStatus()) return false;
    regs_.subtotal = p_.number(layout_.subtotal, 12, 2);
  }
  if (!registerPage("1")) return false;
  bool any = false;
  if (p_.done()) {
    any = true;
    regs_.fiscalDate = p_.text(7, 6);
    regs_.ecf = p_.number(3, 3);
    regs_.lastDocument = p_.number(13, 4);
    regs_.gt = p_.number(19, 17, 2);
    // The day's opening grand total is derived by taking the 12-digit amount at 44 from the
    // current total.
    regs_.initialGt = KXAUX_AjustaDecimais(regs_.gt - p_.number(44, 12, 2));
    regs_.crz = p_.number(40, 4);
    regs_.tipo5 = p_.number(56, 4);
    regs_.cancellations = KXAUX_AjustaDecimais(p_.number(60, 12, 2) + p_.number(76, 12, 2));
    regs_.discounts = p_.number(92, 12, 2);
    regs_.coo = p_.number(120, 4);
    regs_.model = p_.at(124);
  }
  // This short form returns before any stamp is set, so it never makes the cache current.
  if (onlyFirst) return any;
  regs_.serial.clear();
  for (const RegisterPage& page : layout_.registerPages) {
    if (page.data == nullptr) continue;
    if (!registerPage(page.data)) return false;
    if (!p_.done()) continue;
    any = true;
    if (page.exemptAt != 0) {
      regs_.exempt = p_.number(page.exemptAt, 12, 2);
      regs_.notTaxed = p_.number(page.notTaxedAt, 12, 2);
      regs_.substitution = p_.number(page.substitutionAt, 12, 2);
      regs_.taxTotals[0] = p_.number(page.firstTaxAt, 12, 2);
    }
    if (page.serialAt != 0) regs_.serial = trimRight(p_.text(page.serialAt, 9));
    if (page.taxCodesFrom != 0) {
      // Amounts sit at 10, 25, 40 and so on to 100. With taxCodesFrom 1 they fill indexes 1 to 7,
      // codes '2' to '8'; with 8 they fill 8 to 14, codes '9' to '?'.
      for (std::size_t i = 0; i < 7; ++i)
        regs_.taxTotals[page.taxCodesFrom + i] = p_.number(10 + 15 * i, 12, 2);
    }
    // Stamped after every accepted page, because asking for the next page is itself a command and
    // makes the previous stamp stale.
    p_.stampCache();
  }
  return any;
}

// A failure on any page leaves ratesLoaded_ false, so the next call starts again from the first
// page. Slots already filled may then be a partial table.
bool CommandLayer::readTaxRates() {
  if (ratesLoaded_) return true;
  if (p_.variant().traceTraffic) p_.drain(kRatesDrainGapMs, kRatesDrainLimitMs);
  KXAUX_FlushComm(p_.port(), 1);
  KXAUX_FlushComm(p_.port(), 0);
  for (const auto& page : layout_.taxPages) {
    if (!p_.commandPatient(kTables, page.data) || !p_.done()) return false;
    // The table is wiped only once the first page has been accepted, so a failure before that
    // keeps the old rates.
    if (page.firstSlot == 0) {
      for (auto& slot : rates_) slot = TaxSlot{};
    }
    for (std::size_t i = 0; i < page.count; ++i) {
      // For the Sweda page "3" the entries start at 48, 55, 62 and 69. An entry T011800 gives code
      // T01 and percent 1800, meaning 18.00%.
      const std::size_t at = page.at + layout_.taxEntrySize * i;
      TaxSlot& slot = rates_[page.firstSlot + i];
      p_.trace("Pegando Aliquota Indice = %d = %s", static_cast<int>(page.firstSlot + i),
               p_.text(at, p_.answerLength() > at ? p_.answerLength() - at : 0).c_str());
      // A percent that is not four digits is no rate (a sign in a damaged
      // answer read as a negative one): the slot is left unused.
      if ((!layout_.taxCodeMarked || p_.at(at) == 'T') &&
          allDigits(p_.text(at + layout_.taxPercentAt, 4))) {
        slot.code = p_.text(at, 3);
        slot.percent = static_cast<unsigned>(p_.number(at + layout_.taxPercentAt, 4));
      } else {
        slot = TaxSlot{};
      }
    }
  }
  ratesLoaded_ = true;
  return true;
}

bool CommandLayer::readReceiptNames(bool define) {
  receiptIndex_ = paymentIndex_ = 0;
  // Numbering starts at -1: the first name read gets -1, the second 0, and the first name of the
  // next page 7.
  int running = -1;
  int firstAmp = 0, firstPlus = 0;
  bool ampSeen = false, plusSeen = false, matched = false;
  bool ended = false;
  for (unsigned sub = 7; sub <= 13 && !ended; ++sub) {
    char data[4];
    std::snprintf(data, sizeof data, "%X", sub);
    if (!p_.commandPatient(kTables, data) || !p_.done()) return false;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string name = trimRight(p_.text(7 + 15 * i, 15));
      const int index = running++;
      if (name.empty()) {
        ended = true;
        break;
      }
      if (name[0] == '&') {
        if (!ampSeen) {
          ampSeen = true;
          firstAmp = index;
        }
        // Recomputed at every '&' name, so a "+REC" sets the payment index only when the nearest
        // '&' name before it is "&RECEBIMENTO".
        matched = equalNoCase(name, "&RECEBIMENTO");
        if (matched) receiptIndex_ = index;
      } else if (name[0] == '+' || name[0] == ' ') {
        if (equalNoCase(name, "+REC")) {
          if (matched) paymentIndex_ = index;
          return true;
        }
        if (!plusSeen) {
          plusSeen = true;
          firstPlus = index;
        }
      }
    }
  }
  if (define) {
    char data[40];
    std::snprintf(data, sizeof data, "N%-15s%-15s", "&RECEBIMENTO", "+REC");
    // The second pass runs with define false, so the names are sent at most once and the recursion
    // ends there.
    if (p_.command(kNames, data)) return readReceiptNames(false);
  }
  receiptIndex_ = firstAmp;
  paymentIndex_ = firstPlus;
  return true;
}

bool CommandLayer::waitDocument(const char* name, const char* second) {
  std::uint32_t deadline = kDocumentWaitMs;
  p_.yieldStep(&deadline, 1);
  int refusals = 0;
  const std::uint32_t tryMs = layout_.documentTryMs;
  // With a TimeOutRX of 30000 this gives 6 tries of 5000 ms on the Sweda and 30 of 1000 ms on the
  // Quattro.
  const std::uint32_t tries = std::max<std::uint32_t>(1, p_.timeOutRx() / tryMs);
  for (;;) {
    bool answered = false;
    for (std::uint32_t i = 0; i < tries && !answered; ++i)
      answered = p_.command(kFullStatus, nullptr, tryMs);
    if (!answered) {
      KXAUX_Wait(kNothingPauseMs);
    } else if (!p_.done()) {
      // Only an accepted status resets this count; a round without an answer leaves it as it is.
      if (++refusals >= kRefusalsInRow) return false;
    } else {
      refusals = 0;
      const std::string last = documentName();
      if (documentState() == 'C' && (last == name || (second && last == second))) return true;
    }
    if (p_.yieldStep(&deadline, 0) != 0) return false;
  }
}

bool CommandLayer::documentEnded(const char* name, const char* second) {
  if (!p_.commandPatient(kFullStatus) || !p_.done() || documentState() != 'C') return false;
  const std::string last = documentName();
  return last == name || (second && last == second);
}

// Ends a document left open on the printer; the pending text line is not touched. With force the
// end command goes out even when the status query fails.
void CommandLayer::closePending(bool force) {
  bool end = force;
  if (p_.commandPatient(kFullStatus) && p_.done() && p_.at(123) != 'S' && p_.at(9) == 'P') {
    const std::string last = p_.text(10, 8);
    if (last == "N.FISCAL" || last == "LEIT. X ") end = true;
  }
  if (end) p_.command(kEndDocument, nullptr);
}

bool CommandLayer::printLine(const char* text, std::uint32_t flags) {
  if (text) {
    std::string add = text;
    // Pending text stays below 99 characters, because reaching the limit sends the line. With 60
    // pending and 50 added, 39 are kept.
    if (pending_.size() + add.size() >= kLineLimit) {
      add.resize(kLineLimit - pending_.size());
      flags |= IMP_FIMLINHA;
    }
    pending_ += add;
  } else {
    flags |= IMP_FIMLINHA;
  }
  if ((flags & IMP_FIMLINHA) == 0) return true;
  std::string line = pending_;
  line.resize(std::max(line.size(), kPaperColumns), ' ');
  // Text past column 48 is dropped, not wrapped onto another line.
  line.resize(kPaperColumns);
  line = trimRight(line);
  if (line.empty()) line.push_back(' ');
  line = kx::fiscal::MaskTotal(line);
  // '}' is the protocol's end mark, so it may not appear inside the data. Replacing after
  // MaskTotal covers its result too.
  std::replace(line.begin(), line.end(), '}', ')');
  // Cleared before sending, so a line that fails is not joined to the next text.
  pending_.clear();
  std::string data(1, '0');
  data.append(line);
  return p_.command(kPrint, data.c_str()) && p_.done();
}

bool CommandLayer::printAligned(const char* text, std::uint32_t flags) {
  if (text && (flags & (IMP_CENTRALIZA | IMP_DIREITA)) != 0) {
    const std::string field = kx::fiscal::AlignedText(text, flags, kAlignColumns);
    return printLine(field.c_str(), flags);
  }
  return printLine(text, flags);
}

void CommandLayer::feedLines(unsigned n) {
  // Text not yet ended by a line end is discarded, not printed, even when n is 0.
  pending_.clear();
  while (n > 0) {
    // The count travels as one digit, so 20 lines go out as "99", "99" and "92".
    const unsigned step = std::min(n, 9u);
    char data[3] = {'9', static_cast<char>('0' + step), 0};
    if (!p_.command(kPrint, data)) return;
    n -= step;
  }
}

bool CommandLayer::waitPrinterReady() {
  if (p_.port() < 0) return false;
  // A printer whose exchange does not look at DSR is ready whenever its
  // port is open.
  if (!p_.variant().dsrTest) return true;
  if (KXAUX_IsTerminalReady(p_.port()) != 0) return true;
  std::uint32_t deadline = kReadyWaitMs;
  p_.yieldStep(&deadline, 1);
  while (p_.yieldStep(&deadline, 0) == 0) {
    if (KXAUX_IsTerminalReady(p_.port()) != 0) return true;
  }
  return false;
}

}  // namespace kx::ecfifs7000
