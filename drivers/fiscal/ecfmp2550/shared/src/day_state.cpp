/*
 * Loads and saves the fiscal day's record under four profile keys, and answers register queries
 * from it. CommonRegister takes each value from the saved day, from figures the caller put in the
 * RegisterSource, or from the printer over its link, and hands it to the host through PutDouble or
 * PutText, which skip a null target. An empty result from CommonRegister means the register type
 * is not handled here, which differs from 0 (handled) and DRVRET_ERRO (the printer did not
 * answer).
 */
#include "kx/ecfmp2550/day_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/driverproc.h"
#include "kx/ecfmp2550/bcd.h"
#include "kx/fiscal/day_state.h"
#include "kx/fiscal/messages.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint8_t kVarCrz = 9;
constexpr std::uint8_t kVarEcfNumber = 14;
constexpr std::uint8_t kVarClock = 23;

}  // namespace

void DayState::read(const fiscal::ProfileSection& s) {
  nOrdemInicial = s.getNumber("NOrdemInicial", 1);
  gtInicial = std::atof(s.getString("GTInicial", "").c_str());
  dataAbertura = s.getString("DataAbertura", "00000000", 9);
  // A key that is present but blank also ends as eight zeros, so the text keeps its length of
  // eight.
  if (dataAbertura.empty()) dataAbertura = "00000000";
  aberto = s.getNumber("Aberto", 0) != 0;
}

bool DayState::save(const char* section) const {
  char gt[40];
  std::snprintf(gt, sizeof gt, "%.2lf", gtInicial);
  const fiscal::DayValues values = {{"NOrdemInicial", std::to_string(nOrdemInicial)},
                                    {"GTInicial", gt},
                                    {"DataAbertura", dataAbertura},
                                    {"Aberto", aberto ? "1" : "0"}};
  return fiscal::writeDayState(section, values);
}

// The six clock bytes hold the date first. The result has eight digits, day, month and four-digit
// year, the same layout as dataAbertura.
std::optional<std::string> PrinterDate(Link& link) {
  std::uint8_t clock[6] = {};
  if (!link.readVariable(kVarClock, 6, clock)) return std::nullopt;
  const auto date = BcdToDate(clock);
  if (!date) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%04u", date->day, date->month, date->year);
  return text;
}

void PutDouble(double* target, double value) {
  if (target != nullptr) std::memcpy(target, &value, sizeof value);
}

// Writes up to max characters plus the terminator, so the target needs max + 1 bytes; longer text
// is cut.
void PutText(char* target, const std::string& text, std::size_t max) {
  if (target == nullptr) return;
  const std::size_t n = std::min(text.size(), max);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

std::optional<std::int32_t> CommonRegister(const FISCAL_REGISTRADOR& reg,
                                           const RegisterSource& source) {
  switch (reg.Tipo) {
    case TIPOREG_GT:
      PutDouble(reg.Valor, source.grandTotal);
      return 0;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      PutDouble(reg.Valor, source.coo);
      return 0;
    case TIPOREG_COOINICIAL:
      PutDouble(reg.Valor, source.day->nOrdemInicial);
      return 0;
    case TIPOREG_ITENS:
      PutDouble(reg.Valor, source.items);
      return 0;
    case TIPOREG_COLUNAS:
      PutDouble(reg.Valor, 48);
      return 0;
    case TIPOREG_TOTALDOC:
      // Without a subtotal Valor keeps what the host had in it, and the query still counts as
      // answered.
      if (const auto sub = source.subtotal()) PutDouble(reg.Valor, *sub);
      return 0;
    case TIPOREG_DATA: {
      // Day, month and the year's last two digits of the day's opening.
      const std::string& opened = source.day->dataAbertura;
      // Characters 0 to 3 are day and month, 6 and 7 the end of the year: ddmmyyyy becomes ddmmyy,
      // and Texto needs seven bytes.
      if (opened.size() == 8) PutText(reg.Texto, opened.substr(0, 4) + opened.substr(6, 2), 6);
      return 0;
    }
    case TIPOREG_CRZ: {
      const auto v = source.link->readBcd(kVarCrz, 2, 0);
      if (!v) return DRVRET_ERRO;
      PutDouble(reg.Valor, *v);
      return 0;
    }
    case TIPOREG_GTINICIAL:
      PutDouble(reg.Valor, source.day->gtInicial);
      return 0;
    case TIPOREG_NUMECF:
      if (const auto v = source.link->readBcd(kVarEcfNumber, 2, 0)) PutDouble(reg.Valor, *v);
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace kx::ecfmp2550
