// The day: opening, reading X and reduction Z.
#include <cstdio>
#include <cstring>

#include "kx/kxaux/dates.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::uint32_t kReportMs = 45000;

}  // namespace

// The day opens only from the closed state. The reading X comes first and the registers are read
// after it, so the stored starting number is the printer's count once that report is out.
std::int32_t Sweda::AbreCaixa(std::int32_t leaveOpen) {
  closePending(false);
  if (!layer_.fullStatus()) return layer_.state();
  if (layer_.state() != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  layer_.readReceiptNames(true);
  if (LeituraX(leaveOpen) != 0) return DRVRET_NAOPRONTO;
  protocol_.invalidateCache();
  if (!layer_.readRegisters(false)) return DRVRET_NAOPRONTO;
  nOrdemInicial_ = layer_.registers().coo;
  saveDay(true);
  return 0;
}

std::int32_t Sweda::LeituraX(std::int32_t leaveOpen) {
  closePending(false);
  if (!protocol_.command(13, leaveOpen ? "S" : "N", kReportMs)) return DRVRET_NAOPRONTO;
  if (!protocol_.done()) return DRVRET_ERRO;
  // A report left open is marked by -1, and AbreNaoFiscal then writes its text into it instead of
  // opening a document. Otherwise the call waits until the printer shows the report as ended.
  if (leaveOpen) {
    linkedContext_ = -1;
  } else if (!layer_.waitDocument("LEIT. X ")) {
    return DRVRET_NAOPRONTO;
  }
  receiving_ = false;
  return 0;
}

// The reduction carries today's date; the day ends once it is done.
std::int32_t Sweda::ReducaoZ(std::int32_t leaveOpen) {
  closePending(false);
  REGDATA today{};
  KXAUX_DataAtual(&today);
  char data[16];
  // With leaveOpen, 7 March 2025 becomes "S070325"; without it the first letter is N.
  std::snprintf(data, sizeof data, "%c%02u%02u%02u", leaveOpen ? 'S' : 'N', unsigned(today.day),
                unsigned(today.month), unsigned(today.year % 100));
  const std::int32_t r = Reduction(*this, data, leaveOpen, linkedContext_);
  if (r != 0) return r;
  // Reached only after a successful reduction, so a failed one leaves the saved day open.
  saveDay(false);
  return 0;
}

}  // namespace kx::ecfifs7000
