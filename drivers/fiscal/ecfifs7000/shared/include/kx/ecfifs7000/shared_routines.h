// The message handlers every driver of the "ESC ." family answers alike,
// each reaching the driver's printer and coupon through its DriverLink,
// and the field formats their commands share.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/driver_link.h"
#include "kx/ecfifs7000/protocol.h"
#include "kx/fiscal/printer_buttons.h"
#include "kx/fiscal/records.h"
#include "kx/module_entry.h"

namespace kx::ecfifs7000 {

// DrvFISCAL_Estado: the printer ready, then the state of its full status;
// DRVRET_NAOPRONTO when it never got ready.
std::int32_t Estado(DriverLink& link);

// DrvFISCAL_LeAliquota: index 1 to 20 (16 to 20 read 0 without the
// printer), the percentage of tax slot index - 1.
std::int32_t LeAliquota(DriverLink& link, std::uint16_t index, double* out);

// DrvFISCAL_CalculaItem: the totals the printer will print, the discount
// times the quantity truncated and taken off the truncated total.
std::int32_t CalculaItem(FISCAL_ITEM* item);

// DrvFISCAL_CancelaItem: the host's last item; its value into `out`.
// DrvFISCAL_CancelaItemNumero: the host's item NumItem. Both answer
// DRVRET_ERRO when the printer does not take the cancellation.
std::int32_t CancelaItem(DriverLink& link, double* out);
std::int32_t CancelaItemNumero(DriverLink& link, const FISCAL_ITEM* item);

// How a printer's registers are read for DrvFISCAL_LeRegistrador.
struct RegisterRules {
  int cooReads;      // reads tried for the COO and the document number
  char lastTaxCode;  // Tipo 9: codes '1' to this one (and F, I, N); others 0
};
// DrvFISCAL_LeRegistrador: the value of Tipo into Valor (always written),
// the fiscal date (14) and the serial number (21) into Texto, at most 20
// characters. 0 when the registers were read, else DRVRET_ERRO.
std::int32_t LeRegistrador(DriverLink& link, const FISCAL_REGISTRADOR* reg,
                           const RegisterRules& rules);

// The reduction Z of DrvFISCAL_ReducaoZ once a pending report is closed:
// command 14 with `data`. Refused: DRVRET_ERRO. With `leaveOpen` an
// answered reduction is done and leaves its report open (`context` becomes
// -2); otherwise it is done when its report ends. A reduction whose answer
// was lost, or whose end never showed, is done only when the printer's
// reduction counter went up: on a day without sales the grand totals cannot
// tell. 0 when done (the driver then ends its day), else DRVRET_NAOPRONTO
// with the printer's text of the reduction kept as the last error.
std::int32_t Reduction(DriverLink& link, const char* data, bool leaveOpen, std::int32_t& context);

// The fiscal memory reading (command 16) between two dates AAAAMMDD; none
// given: the whole memory. DRVRET_PARAMETRO for a date too short.
std::int32_t FiscalMemoryReading(Protocol& protocol, const char* start, const char* end);

// The printer's text `number` of command 56, or nothing. A read runs
// nothing on the printer: the count the sequence check stands on is kept.
std::optional<std::string> ReadText(Protocol& protocol, unsigned number);

// The payment mapping: rows of host modality x 256 + submodality and the
// printer's payment code of each.
inline constexpr std::size_t kMappingEntries = 30;
struct PaymentMap {
  bool use = false;
  std::array<std::int32_t, kMappingEntries> rows{};
  std::array<std::int32_t, kMappingEntries> codes{};
};
// The printer's payment code of a host modality and submodality: with the
// mapping off modality + 1; else the row of both, then the first row of the
// modality, then modality + 1 (modality 0 is always code 1).
std::uint32_t MapPayment(const PaymentMap& map, std::int32_t modality, std::int32_t submodality);

// `value` x 10^decimals in `width` digits, or nothing when it does not fit
// or is not a number the printer can take.
std::optional<std::string> DigitsOf(double value, int width, int decimals);
// A product code the printer takes: up to 13 digits, nothing else, written
// as 13 digits.
std::optional<std::string> ProductCode(const std::string& code);
// A host text that may be null.
std::string TextOf(const char* text);
// Two texts equal but for the case of their letters.
bool EqualNoCase(const std::string& a, const std::string& b);
// A host text of a fixed-size field, read no further than the field.
std::string FieldText(const char* field, std::size_t size);
// The closing's message lines: '0' and the text centred in 40 columns each,
// at most `limit` of them.
std::string MessageLines(const std::vector<std::string>& messages, std::size_t limit);

}  // namespace kx::ecfifs7000
