// Registers, tax rates and the reply cache of the counters and totals.
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/kxaux/numbers.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

constexpr std::uint32_t kShortMs = 3000;
constexpr std::uint32_t kRateMs = 30000;
constexpr std::size_t kSerialField = 21;

}  // namespace

// Register types not listed, and tax codes outside the known ones, give value 0 and success.
std::int32_t TmFb::LeRegistrador(const FISCAL_REGISTRADOR* record) {
  if (record == nullptr) return DRVRET_PARAMETRO;
  FISCAL_REGISTRADOR reg;
  std::memcpy(&reg, record, sizeof reg);
  double value = 0;
  bool ok = true;
  // The counters and totals are read once for several registers in a row.
  auto read = [this](std::uint16_t command) {
    // When the reply to this command is still kept, the caller takes its field from the link
    // without a new exchange. Asking for the grand total and then the cancellations can thus cost
    // one 0x0906, read at fields 1 and 3.
    if (replyKept(command)) return true;
    fields().clear();
    return run(command, 0, kShortMs);
  };
  switch (reg.Tipo) {
    case TIPOREG_GT:
      ok = read(0x0906);
      value = ok ? link_.amount(1) : 0;
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      ok = read(0x0907);
      value = ok ? static_cast<double>(link_.number(1)) : 0;
      break;
    case TIPOREG_COOINICIAL:
      fields().clear();
      ok = run(0x080A, 0, kShortMs);
      value = ok ? static_cast<double>(link_.number(5)) : 0;
      break;
    case TIPOREG_CANCELAMENTOS:
      ok = read(0x0906);
      value = ok ? link_.amount(3) : 0;
      break;
    case TIPOREG_DESCONTOS:
      ok = read(0x0906);
      value = ok ? link_.amount(4) : 0;
      break;
    case TIPOREG_TOTALALIQUOTA: {
      char code = 0;
      // A null Texto leaves the code at 0, which matches neither branch below.
      if (reg.Texto != nullptr) std::memcpy(&code, reg.Texto, 1);
      // '1' to '@' are sixteen consecutive ASCII characters, so '1' maps to index 0 and '@' to 15,
      // inside the 20-entry table. The table is asked for uncached here, whereas LeAliquota
      // accepts the cached one for rates.
      if (code >= '1' && code <= '@') {
        ok = ReadTaxTable(false);
        value = ok ? taxTable_[static_cast<std::size_t>(code - '1')].total : 0;
      } else if (code == 'F' || code == 'I' || code == 'N') {
        ok = read(0x0906);
        value = ok ? link_.amount(code == 'F' ? 16 : code == 'I' ? 17 : 18) : 0;
      }
      break;
    }
    case TIPOREG_ITENS:
      // Comes from the driver's own count, with no exchange with the printer.
      value = itemCount_;
      break;
    case TIPOREG_COLUNAS:
      value = 48;
      break;
    case TIPOREG_TOTALDOC:
      fields().clear();
      ok = run(0x0A03, 0, kShortMs);
      value = ok ? link_.amount(13) : 0;
      break;
    case TIPOREG_CRZ:
      ok = read(0x0907);
      value = ok ? static_cast<double>(link_.number(2)) : 0;
      break;
    case TIPOREG_GTINICIAL:
      ok = read(0x0906);
      value = 0;
      break;
    case TIPOREG_NUMECF:
      fields().clear();
      ok = run(0x0507, 0, kShortMs);
      value = ok ? static_cast<double>(link_.number(9)) : 0;
      break;
    case TIPOREG_NUMSERIE:
      if (reg.Texto != nullptr) {
        // Twenty characters and the NUL in the host's 21 bytes.
        char text[kSerialField] = {};
        fields().clear();
        ok = run(0x0402, 0, kShortMs);
        if (ok) {
          const std::string serial = link_.field(1).substr(0, kSerialField - 1);
          std::memcpy(text, serial.data(), serial.size());
        }
        // All 21 bytes are written even after a failed read, so the host then gets an empty
        // string, never a stale serial. Its buffer must have room for them.
        std::memcpy(reg.Texto, text, sizeof text);
      }
      break;
    default:
      break;
  }
  // The value is written on failure too, as 0, so the host must go by the return code to tell a
  // real zero from an error.
  if (reg.Valor != nullptr) std::memcpy(reg.Valor, &value, sizeof value);
  return ok ? 0 : DRVRET_ERRO;
}

std::int32_t TmFb::LeAliquota(std::uint16_t index, double* out) {
  const double zero = 0;
  // Zero goes out first, so a bad index or a failed table read still leaves a defined rate.
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  if (index < 1 || index > kTaxEntries) return DRVRET_PARAMETRO;
  if (!ReadTaxTable(true)) return DRVRET_ERRO;
  // The host counts from 1: index 1 reads entry 0 and index 20 reads entry 19, the last.
  const double rate = taxTable_[index - 1U].rate;
  if (out != nullptr) std::memcpy(out, &rate, sizeof rate);
  return 0;
}

// The number goes out as plain decimal digits, without scaling or separator: 18 is sent as "18".
std::int32_t TmFb::DefineAliquota(std::uint16_t percent) {
  fields().clear();
  fields().add(std::to_string(percent));
  return run(0x0540, 0, kRateMs) ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecftmfb
