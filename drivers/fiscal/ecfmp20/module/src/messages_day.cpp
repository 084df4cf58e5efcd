// The day: its check, opening, readings and reduction, and the printer state.
#include <cstdio>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using ecfmp2550::BcdDate;
using ecfmp2550::BcdToDate;

constexpr std::uint32_t kLongMs = 30000;
constexpr std::uint32_t kReadingXMs = 40000;
constexpr std::uint32_t kAfterOpeningMs = 5000;
constexpr std::uint32_t kNamesMs = 5000;
// Below the one-cent step of the totals, so rounding noise in a double does not pass for growth
// while a single cent still does.
constexpr double kAmountTolerance = 0.001;

// Fixed width with the year first, so comparing two results as text orders them by date.
std::string Ymd(const BcdDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", d.year, d.month, d.day);
  return text;
}

// Also cuts: a name longer than the width loses its tail, which keeps the fields after it in
// place.
std::string Padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// The long acknowledgement window for as long as it lives.
class LongCommand {
 public:
  explicit LongCommand(Link& link) : link_(link) { link_.setLongCommand(true); }
  // Sets the window back to normal instead of restoring an earlier value, so two of these must not
  // be nested on one link.
  ~LongCommand() { link_.setLongCommand(false); }
  LongCommand(const LongCommand&) = delete;
  LongCommand& operator=(const LongCommand&) = delete;

 private:
  Link& link_;
};

}  // namespace

// Only closes a day: one reduced since it was opened, with no movement and a
// grand total that grew, was closed elsewhere.
bool Mp20::dayCheck() {
  if (day_.aberto) {
    std::uint8_t bytes[3] = {};
    std::optional<BcdDate> last;
    if (link_.readVariable(kVarLastReduction, 3, bytes)) last = BcdToDate(bytes);
    // Turns ddmmyyyy into yyyymmdd: "17122026" becomes "20261217". A missing or odd-sized date
    // becomes zeros, which sort before a real date and leave the decision to the movement and the
    // grand total.
    const std::string opened = day_.dataAbertura.size() == 8 ? day_.dataAbertura.substr(4, 4) +
                                                                   day_.dataAbertura.substr(2, 2) +
                                                                   day_.dataAbertura.substr(0, 2)
                                                             : std::string("00000000");
    if (last && Ymd(*last) >= opened) {
      std::uint8_t mov[3] = {};
      const bool movRead = link_.readVariable(kVarMovement, 3, mov);
      const auto gt = link_.readBcd(kVarGrandTotal, 9, 2);
      // A failed read leaves the day as it was. With 1000.00 at opening, a total of 1019.00 and no
      // movement closes it; a total still at 1000.00 does not.
      if (movRead && mov[0] == 0 && gt && day_.gtInicial < *gt - kAmountTolerance) {
        // The file learns the day was closed; with ForcaAbertura the
        // driver goes on as the host had it.
        day_.aberto = false;
        saveDay();
        if (forcaAbertura_) day_.aberto = true;
      }
    }
  }
  return true;
}

bool Mp20::readTotals() {
  const auto gt = link_.readBcd(kVarGrandTotal, 9, 2);
  const auto coo = readCoo();
  // Both values must be in hand before either is stored, so a failed read never pairs a new total
  // with an old counter.
  if (!gt || !coo) return false;
  grandTotal_ = *gt;
  coo_ = *coo;
  return readStatus();
}

std::optional<std::uint32_t> Mp20::readCoo() {
  const auto coo = link_.readBcd(kVarCoo, 3, 0);
  if (!coo) return std::nullopt;
  return static_cast<std::uint32_t>(*coo);
}

std::int32_t Mp20::Estado() {
  if (!readTotals()) return DRVRET_ERRO;
  // Tested before the day state, so a sale in progress is reported even when day_ says closed. The
  // status byte is fresh because readTotals() ends with readStatus().
  if ((link_.st1() & 0x02) != 0) return TERMINAL_VENDAEMANDAMENTO;
  return day_.aberto ? TERMINAL_ABERTO : TERMINAL_FECHADO;
}

std::int32_t Mp20::TemPapel() {
  // True when either of the two top bits is set: 0x40 answers 0, 0x3F answers 1. A status that
  // could not be read also answers 1.
  if (readStatus() && link_.st1() >= 0x40) return 0;
  return 1;
}

std::int32_t Mp20::EstadoDia() {
  if (!readStatus()) return 1;
  if ((link_.st1() & 0x30) != 0 || (link_.st2() & 0x60) != 0) return 0;
  return 1;
}

std::string Mp20::formName(unsigned form) const {
  if (form <= 1) return "DINHEIRO";
  if (form == 6) return "COMPROVANTE";
  if (form <= 5) {
    // Forms 2 to 5 sit at indexes 0 to 3. An unnamed form 3 becomes "Mod 02".
    const std::string& name = formNames_[form - 2];
    if (!name.empty()) return name;
    char text[16];
    std::snprintf(text, sizeof text, "Mod %02u", form - 1);
    return text;
  }
  return "";
}

std::int32_t Mp20::AbreCaixa(std::int32_t flag) {
  std::uint8_t flags = 0;
  if (!link_.readVariable(kVarFlags, 1, &flags)) return DRVRET_ERRO;
  // A day the printer has already reduced is refused before anything is sent or changed.
  if ((flags & kFlagReduced) != 0) return DRVRET_ERRO;
  link_.execute(kCmdAfterOpening, "1", kAfterOpeningMs);
  // Has to run before the test below: a day left open here but closed elsewhere would otherwise
  // block the opening.
  dayCheck();
  if (!readTotals() || day_.aberto) return DRVRET_ERRO;
  std::string names;
  // Five fields of 16 characters, 80 in all; form 6 takes its fixed name.
  for (unsigned form = 2; form <= 6; ++form) names += Padded(formName(form), 16);
  if (!link_.execute(kCmdPaymentNames, names, kNamesMs)) return DRVRET_ERRO;
  if (LeituraX(flag) != 0) return DRVRET_ERRO;
  const auto today = ecfmp2550::PrinterDate(link_);
  if (!today) return DRVRET_ERRO;
  // Stored only once every required step has succeeded, so a failed opening leaves the day closed
  // and can be repeated. The counter and total are those read before the reading X.
  day_.dataAbertura = *today;
  day_.nOrdemInicial = coo_;
  day_.gtInicial = grandTotal_;
  day_.aberto = true;
  saveDay();
  return 0;
}

std::int32_t Mp20::ReducaoZ(std::int32_t flag) {
  dayCheck();
  if (!readTotals() || !day_.aberto) return DRVRET_ERRO;
  {
    // The block ends the long window before the ready wait, which runs with the normal one.
    LongCommand longCommand(link_);
    if (!link_.execute(kCmdReduction, {}, kLongMs)) return DRVRET_ERRO;
  }
  // Failing here leaves day_ open though the command was accepted; the dayCheck() of a later call
  // can still find the reduction and close it.
  if (!link_.waitReady(kLongMs)) return DRVRET_ERRO;
  link_.execute(kCmdAfterOpening, "1", kAfterOpeningMs);
  day_.aberto = false;
  saveDay();
  // AbreNaoFiscal() sees this value and returns without turning text mode on, so text sent next is
  // skipped by ImprimeTexto().
  if (flag) lastDocument_ = kLastReduced;
  return 0;
}

std::int32_t Mp20::LeituraX(std::int32_t flag) {
  {
    LongCommand longCommand(link_);
    if (flag) {
      line_.clear();
      lastDocument_ = kLastReadingX;
      line_.setTextMode(true);
      // With the flag set, a blank line goes out instead of the reading command, and text mode
      // stays on so that the host can add text until FechaNaoFiscal().
      if (!line_.print(" ", IMP_FIMLINHA, kLongMs)) {
        line_.setTextMode(false);
        return DRVRET_ERRO;
      }
    } else if (!link_.execute(kCmdReadingX, {}, kReadingXMs)) {
      return DRVRET_ERRO;
    }
  }
  return link_.waitReady(kLongMs) ? 0 : DRVRET_ERRO;
}

// The reading's own result is the answer: a reading that did not print is
// not reported as done.
std::int32_t Mp20::LeituraXSePronto(bool check) {
  // A status that cannot be read does not stop the reading; only a known high status byte does.
  if (check != 0 && readStatus() && link_.st1() >= 0x40) return DRVRET_ERRO;
  return LeituraX(0) == 0 ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecfmp20
