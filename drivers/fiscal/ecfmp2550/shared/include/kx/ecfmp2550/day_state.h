// The day state both Bematech drivers keep in devstat.ini, and the
// registers both printers answer alike.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/ecfmp2550/link.h"
#include "kx/fiscal/profile_section.h"
#include "kx/fiscal/records.h"

namespace kx::ecfmp2550 {

struct DayState {
  std::uint32_t nOrdemInicial = 1;        // the COO at the day's opening
  double gtInicial = 0;                   // the grand total at the day's opening
  std::string dataAbertura = "00000000";  // DDMMYYYY
  bool aberto = false;

  void read(const fiscal::ProfileSection& s);
  // False when devstat.ini could not be written.
  bool save(const char* section) const;
};

// Today on the printer's clock as the day state keeps a date (DDMMYYYY);
// nothing when the clock cannot be read.
std::optional<std::string> PrinterDate(Link& link);

// What a driver knows of its printer for the registers.
struct RegisterSource {
  double grandTotal = 0;
  std::uint32_t coo = 0;
  std::int32_t items = 0;
  const DayState* day = nullptr;
  Link* link = nullptr;
  std::function<std::optional<double>()> subtotal;
};

// The register types both drivers answer alike into the host's record
// (its value already zeroed); nothing for the other types, -1 when the
// printer could not say.
std::optional<std::int32_t> CommonRegister(const FISCAL_REGISTRADOR& reg,
                                           const RegisterSource& source);

void PutDouble(double* target, double value);
// At most `max` characters and the terminator.
void PutText(char* target, const std::string& text, std::size_t max);

}  // namespace kx::ecfmp2550
