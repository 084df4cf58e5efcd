// Drawer, registers, rates and the cheque.
#include <cstdio>
#include <cstring>

#include "kx/ecfst100/blocks.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/time.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

// Answers host requests that stand apart from the coupon: drawer, registers, tax rates and
// cheques. Values are cut from information blocks at fixed positions, so each read must be parsed
// before the next exchange replaces link_.data(). The rate table is the exception: LeAliquota
// keeps a copy until DefineAliquota marks it stale.
constexpr std::uint32_t kChequeWaitMs = 60000;
constexpr std::uint32_t kChequePollMs = 100;
constexpr std::size_t kRateTable = 60;

}  // namespace

// Mode 0 sends command 11 and takes the sensor from that answer's header; other modes only read it
// through A1. A failed exchange answers 0, the same as an inactive sensor.
std::int32_t St100::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) {
    if (!exec(11, {})) return 0;
  } else if (!link_.readInfo("A1")) {
    return 0;
  }
  const bool sensor = (link_.finalHeader().byte(10) & 0x04) != 0;
  return (invertida_ ? !sensor : sensor) ? 1 : 0;
}

std::int32_t St100::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr) return DRVRET_PARAMETRO;
  FISCAL_REGISTRADOR reg{};
  std::memcpy(&reg, host, sizeof reg);
  double value = 0;
  bool ok = true;
  // Records the read's outcome in ok for the final return. When it fails, value stays 0 and is
  // still written to the host along with the error.
  auto block = [&](const char* selector) {
    ok = link_.readInfo(selector);
    return ok;
  };
  switch (reg.Tipo) {
    case TIPOREG_GT:
      if (block("A1")) value = AmountAt(link_.data(), 0, 18);
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      if (block("A4")) value = NumberAt(link_.data(), 32, 6);
      break;
    case TIPOREG_COOINICIAL:
      value = nOrdemInicial_;
      break;
    case TIPOREG_CANCELAMENTOS:
      if (block("D1")) value = AmountAt(link_.data(), 26, 13);
      break;
    case TIPOREG_DESCONTOS:
      if (block("D1")) value = AmountAt(link_.data(), 13, 13);
      break;
    case TIPOREG_TOTALALIQUOTA: {
      const char code = reg.Texto != nullptr ? reg.Texto[0] : '\0';
      // The table has 13 digits per rate and starts at '1', so code '3' reads from position 26.
      if (code >= '1' && code <= '@') {
        if (block("D2"))
          value = AmountAt(link_.data(), 13 * static_cast<std::size_t>(code - '1'), 13);
      } else if (code == 'F') {
        if (block("D1")) value = AmountAt(link_.data(), 39, 13);
      } else if (code == 'I') {
        if (block("D1")) value = AmountAt(link_.data(), 117, 13);
      } else if (code == 'N') {
        if (block("D1")) value = AmountAt(link_.data(), 78, 13);
      }
      break;
    }
    case TIPOREG_ITENS:
      value = itemCount_;
      break;
    case TIPOREG_COLUNAS:
      value = kColumns;
      break;
    case TIPOREG_TOTALDOC:
      if (block("L1")) value = AmountAt(link_.data(), 25, 13);
      break;
    case TIPOREG_CRZ:
      if (block("A4")) value = NumberAt(link_.data(), 4, 4);
      break;
    case TIPOREG_GTINICIAL:
      if (block("A1")) {
        // The grand total less the amount at position 32 gives the total at the start of the day,
        // held at 0 if the subtraction goes below it.
        value = AmountAt(link_.data(), 0, 18) - AmountAt(link_.data(), 32, 14);
        if (value < 0) value = 0;
      }
      break;
    case TIPOREG_NUMECF:
      if (block("H2")) value = NumberAt(link_.data(), 5, 4);
      break;
    case TIPOREG_NUMSERIE:
      if (block("I1") && reg.Texto != nullptr) {
        const std::string serial = TrimmedAt(link_.data(), 50, 20);
        // Copies up to 20 characters and the terminating zero, so the host's buffer needs room for
        // 21 bytes.
        std::memcpy(reg.Texto, serial.c_str(), serial.size() + 1);
      }
      break;
    case 23:
      // Read without an exchange, so asking for the code does not disturb it.
      value = link_.lastCode();
      break;
    default:
      break;
  }
  if (reg.Valor != nullptr) std::memcpy(reg.Valor, &value, sizeof value);
  return ok ? 0 : DRVRET_ERRO;
}

std::int32_t St100::LeAliquota(std::uint16_t index, double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (index < 1 || index > 20) return DRVRET_PARAMETRO;
  // The table holds 15 rates of 4 digits, 60 in all. Indexes 16 to 20 are accepted but answer a
  // rate of 0 without asking the printer; index 3 reads from position 8.
  if (index > 15) return 0;
  if (!ratesCached_) {
    if (!link_.readInfo("D4")) return DRVRET_ERRO;
    rateTable_ = link_.data().substr(0, kRateTable);
    ratesCached_ = true;
  }
  const double rate = AmountAt(rateTable_, 4 * static_cast<std::size_t>(index - 1), 4);
  if (out != nullptr) std::memcpy(out, &rate, sizeof rate);
  return 0;
}

std::int32_t St100::DefineAliquota(std::uint16_t rate) {
  // Dropped before the command goes out, so the next LeAliquota reads the printer again even if
  // the answer to the definition was lost.
  ratesCached_ = false;
  // The rate comes in hundredths: 1800 is sent as 18.0.
  return exec(32, TaxRate('T', rate / 100.0)) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::PreparaCheque(const FISCAL_CHEQUE*) { return cheque_ ? DRVRET_NAOPRONTO : 0; }

std::int32_t St100::ExpulsaDocumento() {
  exec(47, {});
  return 0;
}

std::int32_t St100::ImprimeCheque(const FISCAL_CHEQUE* host) {
  if (host == nullptr) return DRVRET_PARAMETRO;
  FISCAL_CHEQUE c{};
  std::memcpy(&c, host, sizeof c);
  std::string params = std::to_string(static_cast<unsigned long>(c.Banco));
  AddParam(params, Amount(c.Valor, 2));
  AddParam(params, Field(fiscal::boundedText(c.MoedaSingular)));
  AddParam(params, Field(fiscal::boundedText(c.MoedaPlural)));
  AddParam(params, Field(fiscal::boundedText(c.Favorecido)));
  AddParam(params, Field(fiscal::boundedText(c.Cidade)));
  AddParam(params, DateParam(static_cast<unsigned>(c.Dia), static_cast<unsigned>(c.Mes),
                             static_cast<unsigned>(c.Ano)));
  for (const char* f : {"S", "N", "", "", ""}) AddParam(params, f);
  if (!exec(14, params, 2 * timeoutRx_)) return DRVRET_ERRO;
  const std::uint32_t end = KXAUX_GetCurrentTime() + kChequeWaitMs;
  // Polls until the printer clears bit 0x04, a read fails or a minute has passed. All three answer
  // 0, since command 14 had already been accepted.
  while (link_.readInfo("A1") && (link_.finalHeader().byte(11) & 0x04) != 0) {
    // The signed difference still works when the millisecond counter wraps: a start at 0xFFFFFF00
    // gives an end of 0x0000E960, and the difference stays negative until that moment.
    if (static_cast<std::int32_t>(KXAUX_GetCurrentTime() - end) >= 0) break;
    link_.pause(kChequePollMs);
  }
  return 0;
}

}  // namespace kx::ecfst100
