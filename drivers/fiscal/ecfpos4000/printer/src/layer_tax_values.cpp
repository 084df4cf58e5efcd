// Payment registers, the tax table and its registers, register values and
// the day's dates.
#include <cmath>

#include "kx/ecfpos4000/command_layer.h"
#include "kx/kxaux/dates.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfpos4000 {
namespace {

constexpr std::uint8_t kFirstPaymentRegister = 60;
// A register letter 'a' to 't' is register 60 to 79.
constexpr std::int32_t kLastLetter = 20;
// modality x 256 + subtype must stay a distinct, positive 32-bit value.
constexpr std::int32_t kMaxModality = 0x7FFFFF;

std::optional<std::uint8_t> letterRegister(std::int32_t letter) {
  if (letter < 1 || letter > kLastLetter) return std::nullopt;
  return static_cast<std::uint8_t>(letter + kFirstPaymentRegister - 1);
}

}  // namespace

// A modality or subtype outside its range matches no entry of its own, so it
// never lands on another modality's register.
std::uint8_t mapPayment(std::int32_t modality, std::int32_t subtype,
                        const std::array<std::int32_t, 30>& modKx,
                        const std::array<std::int32_t, 30>& modEcf) {
  if (modality < 0 || modality > kMaxModality) return kFirstPaymentRegister;
  if (subtype > 0 && subtype <= 0xFF) {
    const std::int32_t wanted = modality * 256 + subtype;
    for (std::size_t i = 0; i < modKx.size(); ++i) {
      const auto reg = letterRegister(modEcf[i]);
      if (modKx[i] >= 0 && (modKx[i] & 0xFF) != 0 && modKx[i] == wanted && reg) return *reg;
    }
  }
  for (std::size_t i = 0; i < modKx.size(); ++i) {
    const auto reg = letterRegister(modEcf[i]);
    if (modKx[i] >= 0 && modKx[i] / 256 == modality && reg) return *reg;
  }
  return kFirstPaymentRegister;
}

std::uint8_t CommandLayer::mapPayment(std::int32_t modality, std::int32_t subtype) const {
  return ecfpos4000::mapPayment(modality, subtype, settings_.modKx, settings_.modEcf);
}

std::uint8_t taxRegisterOf(const TaxTable& table, char code, double* percent) {
  if (percent != nullptr) *percent = 0;
  switch (code) {
    case 'F':
      return 11;
    case 'I':
    case 'X':
      return 12;
    case 'N':
      return 13;
    default:
      break;
  }
  // '0' and '1' the first rate, '2' the second, ... '>' the fourteenth.
  if (code < '0' || code > '>') return 0;
  const std::size_t entry = code == '0' ? 0 : static_cast<std::size_t>(code - '1');
  const TaxEntry& rate = table[entry];
  if (rate.code == 0) return 0;
  if (percent != nullptr) *percent = KXAUX_AjustaDecimais(rate.percentTimes100 / 100.0);
  return rate.code;
}

bool CommandLayer::loadTaxTable() {
  if (taxLoaded_) return true;
  taxTable_ = {};
  for (std::size_t i = 0; i < kTaxRatesMax; ++i) {
    if (!ask(taxRateRequest(static_cast<std::uint8_t>(20 + i)))) return false;
    const auto rate = decodeTaxRate(answer());
    if (!rate || rate->code == 0) break;
    taxTable_[i] = TaxEntry{rate->code, rate->percentTimes100};
  }
  taxLoaded_ = true;
  return true;
}

std::size_t CommandLayer::ratesProgrammed() const {
  std::size_t count = 0;
  while (count < kTaxEntries && taxTable_[count].code != 0) ++count;
  return count;
}

std::uint8_t CommandLayer::taxRegister(char code, double* percent) {
  loadTaxTable();
  return taxRegisterOf(taxTable_, code, percent);
}

std::optional<double> CommandLayer::readValue(std::uint8_t command,
                                              std::optional<std::uint8_t> index, bool divide) {
  const Request request = index ? valueRequest(command, *index) : plainRequest(command);
  if (!ask(request)) return std::nullopt;
  const double value = decodeValue(answer(), index.has_value());
  return divide ? KXAUX_AjustaDecimais(value / 100.0) : value;
}

bool CommandLayer::daySalesStarted() {
  const auto now = readValue(cmd::kRegisterValue, 1, true);
  if (!now) return false;
  const auto start = readValue(cmd::kStartValue, 1, true);
  if (!start) return false;
  return std::fabs(*now - *start) > 0.001;
}

std::optional<std::string> CommandLayer::readOpeningDate() {
  if (openingDate_) return openingDate_;
  if (!ask(plainRequest(cmd::kOpeningDate))) return std::nullopt;
  openingDate_ = decodeOpeningDate(answer());
  return openingDate_;
}

bool CommandLayer::reductionDue() {
  const auto info = readInfo();
  if (!info || info->reductionDone) return false;
  REGDATA printerDate{};
  REGDATA fiscalDate{};
  KXAUX_AsciiParaDataEx(&printerDate, info->date.c_str());
  KXAUX_AsciiParaDataEx(&fiscalDate, info->fiscalDate.c_str());
  return KXAUX_ComparaData(&printerDate, &fiscalDate) > 0 && info->hour() >= 2;
}

}  // namespace kx::ecfpos4000
