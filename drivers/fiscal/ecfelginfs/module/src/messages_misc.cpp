// Non-fiscal receipts, drawer, registers, tax rates, clock, options and
// cheques.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/daruma/print_table.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfelginfs {
namespace {

// Serves the host's requests outside the coupon and the day, mostly as one printer command or
// register read each. A receipt runs through AbreNaoFiscal, AvancaLinhas and FechaNaoFiscal, and
// lastDocument_, left by the coupon or a reading, decides how it opens. Tax rates come from a
// table held by commands_, which must be dropped whenever the printer's own rates may differ. A
// cheque is asked for by PreparaCheque and printed by ImprimeCheque, which checks the status again
// itself. Host records are copied with memcpy, so they need no alignment.
constexpr std::size_t kChequeBlock = 293;
constexpr int kChequeTop = 74;
constexpr double kChequeStep = 0.15875;
constexpr double kChequeColumn = 2.12;

}  // namespace

// Stops at the first line the printer does not take, yet still answers 0. The second argument is
// ignored.
std::int32_t Elgin::AvancaLinhas(std::uint16_t count, std::uint16_t) {
  if (tipoVinculado_ == 0) return 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!commands_.endLine()) break;
  }
  return 0;
}

std::int32_t Elgin::AbreNaoFiscal(std::int32_t kind) {
  // This release comes before the tipoVinculado_ test, so it happens even when the rest of the
  // call does nothing.
  if (commands_.readStatus() && commands_.bit(3, 0)) {
    link_.command(kCmdRelease, std::string_view{}, kReleaseMs);
  }
  if (tipoVinculado_ == 0) return 0;
  if (kind == NAOFISCAL_GERENCIAL) {
    if (lastDocument_ < 0) return 0;
    // Its result is not needed: whatever it was, the mark is cleared and the receipt opens below
    // through a reading X.
    CancelaCupom(nullptr);
    lastDocument_ = kLastNone;
  } else if (lastDocument_ != kLastNone) {
    if (lastDocument_ < 0) return 0;
    if (kind == NAOFISCAL_VINCULADO) {
      if (link_.command(kCmdLinkedReceipt, std::string_view{}, kLinkedReceiptMs)) return 0;
      // Opened although its answer was lost: a non-fiscal document is open.
      const int error = link_.errorNumber();
      if (error == kErrNoAnswer && commands_.readStatus() && commands_.bit(0, 1)) {
        link_.setErrorNumber(0);
        return 0;
      }
      link_.setErrorNumber(error);
      return DRVRET_ERRO;
    }
  }
  if (!commands_.readStatus()) return DRVRET_NAOPRONTO;
  cleanup();
  if (!link_.command(kCmdReadingX, "1", kReadingMs)) return DRVRET_NAOPRONTO;
  // Set after cleanup, which would have reset it, and only once the reading was accepted.
  lastDocument_ = kLastReadingX;
  return 0;
}

std::int32_t Elgin::FechaNaoFiscal() {
  if (tipoVinculado_ == 0) return 0;
  // Text still waiting for its line end is sent first, while the document can still take it.
  if (!commands_.pendingLine().empty()) commands_.endLine();
  lastDocument_ = kLastNone;
  if (link_.command(kCmdEndNonFiscal, std::string_view{}, kEndNonFiscalMs)) return 0;
  // Ended although its answer was lost: no non-fiscal document is open.
  const int error = link_.errorNumber();
  if (error == kErrNoAnswer && commands_.readStatus() && !commands_.bit(0, 1)) {
    link_.setErrorNumber(0);
    return 0;
  }
  link_.setErrorNumber(error);
  return DRVRET_ERRO;
}

std::int32_t Elgin::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) {
    const std::uint8_t open[] = {'0', '(', 0xA0};
    link_.command(kCmdDrawer, open, kDrawerMs);
    link_.command(kCmdDrawer, open, kDrawerMs);
  }
  commands_.readStatus();
  // The inequality flips the sensor for drawers wired the other way: a set bit gives 1 normally
  // and 0 with invertida_. A mode other than 0 only asks and opens nothing.
  return commands_.bit(2, 1) != invertida_ ? 1 : 0;
}

std::int32_t Elgin::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr) return refuse("LeRegistrador sem registro");
  FISCAL_REGISTRADOR reg;
  std::memcpy(&reg, host, sizeof reg);
  // Only an empty value means failure. Types and rate codes not handled below keep this 0 and
  // succeed.
  std::optional<double> value = 0.0;
  auto amount = [this](unsigned r) { return commands_.registerAmount(r); };
  auto number = [this](unsigned r) -> std::optional<double> {
    const auto n = commands_.registerNumber(r);
    return n ? std::optional<double>(*n) : std::nullopt;
  };
  // Writes into the host's own buffer, since the copied record holds the same pointer. The buffer
  // needs 21 bytes: up to 20 characters and the terminator.
  auto text = [&reg](const std::string& s) {
    if (reg.Texto == nullptr) return;
    const std::size_t n = std::min<std::size_t>(s.size(), 20);
    std::memcpy(reg.Texto, s.data(), n);
    reg.Texto[n] = '\0';
  };
  switch (reg.Tipo) {
    case TIPOREG_GT:
      value = amount(kRegGrandTotal);
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      value = number(kRegCoo);
      break;
    case TIPOREG_COOINICIAL:
      value = nOrdemInicial_;
      break;
    case TIPOREG_CANCELAMENTOS:
      value = amount(kRegCancellations);
      break;
    case TIPOREG_DESCONTOS:
      value = amount(kRegDiscounts);
      break;
    case 8:
      value = amount(kRegType8);
      break;
    case TIPOREG_TOTALALIQUOTA: {
      const char code = reg.Texto != nullptr ? reg.Texto[0] : 0;
      // The characters from 1 to ? are consecutive in ASCII and give registers 0 to 14: code 3
      // reads register 2.
      if (code >= '1' && code <= '?') {
        value = amount(static_cast<unsigned>(code - '1'));
      } else if (code == 'F') {
        value = amount(kRegSubstitution);
      } else if (code == 'I') {
        value = amount(kRegExempt);
      } else if (code == 'N') {
        value = amount(kRegNotTaxed);
      }
      break;
    }
    case TIPOREG_ITENS:
      value = itemCount_;
      break;
    case TIPOREG_COLUNAS:
      value = 40;
      break;
    case TIPOREG_TOTALDOC:
      value = amount(kRegSubtotal);
      break;
    case TIPOREG_DATA: {
      const auto fields = commands_.clock();
      if (!fields) {
        value = std::nullopt;
        break;
      }
      char date[16];
      std::snprintf(date, sizeof date, "%02d%02d%02d", (*fields)[0] % 100, (*fields)[1] % 100,
                    (*fields)[2] % 100);
      text(date);
      break;
    }
    case TIPOREG_CRZ:
      value = number(kRegCrz);
      break;
    case TIPOREG_GTINICIAL:
      value = gtInicial_;
      break;
    case TIPOREG_NUMECF:
      value = number(kRegCashier);
      break;
    case TIPOREG_NUMSERIE: {
      const auto serial = commands_.registerText(kRegSerial);
      if (!serial) {
        value = std::nullopt;
        break;
      }
      text(*serial);
      break;
    }
    // Leaves at once, so unlike the other types Valor is not written.
    case 23:
      return 0;
    default:
      break;
  }
  const double out = value.value_or(0);
  if (reg.Valor != nullptr) std::memcpy(reg.Valor, &out, sizeof out);
  return value ? 0 : DRVRET_ERRO;
}

// Index i is the printer's slot i - 1: index 1 is slot 0 (ISS), which the
// host never reads as a rate, 2-15 slots 1-14; 16-20 have no slot.
std::int32_t Elgin::LeAliquota(std::uint16_t index, double* out) {
  const double zero = 0;
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  if (index < 1 || index > 20) return DRVRET_PARAMETRO;
  if (index >= kRateSlots + 1) return 0;
  const auto* rates = commands_.rates();
  if (rates == nullptr) return DRVRET_ERRO;
  // Tested after the rates are read, so a printer that does not answer is an error for index 1
  // too.
  if (index == 1) return 0;
  // Rates are held in hundredths: 1800 gives 18.00. Index 2 reads element 1.
  const double value = KXAUX_AjustaDecimais((*rates)[index - 1u] / 100.0);
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
  return 0;
}

// A free slot is one the printer itself reports as 0: rates never read (or
// whose read failed) say nothing, so they are read first.
std::int32_t Elgin::DefineAliquota(std::uint16_t rate) {
  commands_.dropRates();
  const auto* rates = commands_.rates();
  if (rates == nullptr) return DRVRET_ERRO;
  std::size_t slot = 0;
  // Starts at 1, which lets 0 stand for no free slot found.
  for (std::size_t i = 1; i < kRateSlots; ++i) {
    if ((*rates)[i] == 0) {
      slot = i;
      break;
    }
  }
  if (slot == 0) return DRVRET_ERRO;
  char params[16];
  // Slot 3 with rate 1800 gives 031800; the remainder keeps the rate to four digits.
  std::snprintf(params, sizeof params, "%02u%04u", static_cast<unsigned>(slot),
                static_cast<unsigned>(rate % 10000));
  if (!link_.command(kCmdProgramRate, params, kProgramRateMs)) return DRVRET_ERRO;
  commands_.dropRates();
  return commands_.rates() != nullptr ? 1 : DRVRET_ERRO;
}

std::int32_t Elgin::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      return Estado() == TERMINAL_FECHADO ? 1 : 0;
    case 1:
      if (!commands_.readStatus()) return 0;
      return commands_.bit(0, 6) ? 2 : 3;
    case 2:
      if (!commands_.readStatus()) return DRVRET_ERRO;
      // Mode 2 is a toggle: a set bit sends the minus, a clear one the plus. Calling it twice goes
      // back to the start.
      return link_.command(kCmdDaylight, commands_.bit(0, 6) ? "-" : "+", kDaylightMs)
                 ? 0
                 : DRVRET_ERRO;
    default:
      return DRVRET_ERRO;
  }
}

std::int32_t Elgin::LeDataHora(REGTEMPO* out) {
  if (out == nullptr) return 0;
  // Clears only the four bytes of year, month and day, so after a failed clock read the time
  // fields keep what the host had there.
  std::memset(out, 0, 4);
  const auto f = commands_.clock();
  if (!f) return 0;
  REGTEMPO t{};
  // Two-digit years split at 80: 80 to 99 become 1980 to 1999, and 24 becomes 2024.
  t.date.year = static_cast<std::uint16_t>((*f)[2] >= 80 ? 1900 + (*f)[2] : 2000 + (*f)[2]);
  t.date.month = static_cast<std::uint8_t>((*f)[1]);
  t.date.day = static_cast<std::uint8_t>((*f)[0]);
  t.time.hour = static_cast<std::uint8_t>((*f)[3]);
  t.time.minute = static_cast<std::uint8_t>((*f)[4]);
  t.time.second = static_cast<std::uint8_t>((*f)[5]);
  std::memcpy(out, &t, sizeof t);
  return 1;
}

std::int32_t Elgin::DefineOpcao(std::uint16_t id, DRVPARAM data) {
  if (id != OPCAO_NOMEPAGAMENTO) return 0;
  const auto* name = module::pointerParam<const FISCAL_NOMEPAGAMENTO>(data);
  if (name == nullptr) {
    char params[32];
    std::snprintf(params, sizeof params, "00%-16s", "TROCO");
    link_.command(kCmdNamePayment, params, kNamePaymentMs);
    return 1;
  }
  FISCAL_NOMEPAGAMENTO copy;
  std::memcpy(&copy, name, sizeof copy);
  if (inicializaMod_ && copy.SubModalidade == 0 && copy.Modalidade <= 99) {
    char params[40];
    // Two digits and a name padded or cut to 16 make the 18 characters sent. The answer is 1 even
    // if the printer refuses the name.
    std::snprintf(params, sizeof params, "%02u%-16.16s", static_cast<unsigned>(copy.Modalidade),
                  std::string(fiscal::boundedText(copy.Nome)).c_str());
    link_.command(kCmdNamePayment, std::string_view(params, 18), kNamePaymentMs);
  }
  return 1;
}

// Answers 0 only when both bits are set. With bit 3,2 alone it sends the request and still answers
// -3, so the host has to call again.
std::int32_t Elgin::PreparaCheque(const FISCAL_CHEQUE*) {
  if (!cheque_ || !commands_.readStatus()) return DRVRET_ERRO;
  if (commands_.bit(3, 2) && commands_.bit(3, 0)) return 0;
  if (commands_.bit(3, 2)) link_.command(kCmdChequeAsk, "10", kChequeAskMs);
  return -3;
}

// Every line step and column goes into one byte of the block: a layout
// that gives a value outside a byte is refused before anything is sent,
// rather than printed somewhere else on the cheque.
std::int32_t Elgin::ImprimeCheque(const FISCAL_CHEQUE* host) {
  if (host == nullptr) return refuse("ImprimeCheque sem cheque");
  if (!commands_.readStatus()) return DRVRET_ERRO;
  if (!commands_.bit(3, 2)) return -3;
  FISCAL_CHEQUE c;
  std::memcpy(&c, host, sizeof c);
  int rows[10];
  int columns[10];
  const int h0 = c.Layout[19];
  for (int i = 0; i < 10; ++i) {
    const int v = c.Layout[i * 2];
    const int h = c.Layout[i * 2 + 1];
    rows[i] = v > kChequeTop ? 0 : kChequeTop - v;
    // Columns are shifted by the last layout entry, then rounded: h 100 with h0 120 gives 155 /
    // 2.12, column 73.
    columns[i] = static_cast<int>(std::floor((h + 175 - h0) / kChequeColumn + 0.5));
  }
  int steps[5];
  steps[0] = static_cast<int>(rows[0] / kChequeStep);
  for (int i = 1; i < 5; ++i) {
    // Steps are relative to the row before, or to the top when that row is 0. Rows 10 and 30 give
    // steps 62 and 125. A row above its predecessor gives a negative step, which is refused below.
    const int d = rows[i - 1] == 0 ? rows[i] : rows[i] - rows[i - 1];
    steps[i] = static_cast<int>(d / kChequeStep);
  }
  const auto inByte = [](long v) { return v >= 0 && v <= 255; };
  for (const int s : steps) {
    if (!inByte(s)) return refuse("ImprimeCheque: layout fora da faixa");
  }
  // Only the columns the block uses are checked; the others may hold any value.
  for (const int i : {0, 1, 2, 3, 4, 7}) {
    if (!inByte(columns[i])) return refuse("ImprimeCheque: layout fora da faixa");
  }
  // Written as a negation so that a NaN is refused too. The upper limit is what 14 digits with two
  // decimals can hold.
  if (!(c.Valor >= 0 && c.Valor <= 999999999999.99)) return refuse("ImprimeCheque: valor");
  std::string block(kChequeBlock, ' ');
  const auto byte = [](int v) { return static_cast<char>(static_cast<std::uint8_t>(v)); };
  block[0] = byte(steps[0]);
  block[1] = byte(columns[0]);
  block[2] = byte(steps[1]);
  block[3] = byte(columns[1]);
  block[4] = byte(steps[2]);
  block[5] = byte(columns[2]);
  block[6] = byte(steps[3]);
  block[7] = byte(steps[4]);
  block[8] = byte(columns[4]);
  block[9] = 1;
  block[10] = 1;
  block[11] = byte(columns[7]);
  char value[32];
  std::snprintf(value, sizeof value, "%014lld", std::llround(c.Valor * 100));
  block.replace(12, 14, value, 14);
  std::string payee = daruma::TranslatePrint(fiscal::boundedText(c.Favorecido));
  if (payee.size() > 40) payee.resize(40);
  // This column has no byte of its own: it becomes blanks ahead of the payee. The line is then cut
  // to 80, so column 50 leaves room for 30 characters of the name.
  std::string line = std::string(static_cast<std::size_t>(columns[3]), ' ') + payee;
  line.resize(80, ' ');
  line.resize(106 - 26);
  block.replace(26, line.size(), line);
  char city[32];
  std::snprintf(city, sizeof city, "%-20.20s", fiscal::boundedText(c.Cidade).data());
  block.replace(106, 20, city, 20);
  block[126] = c.LayoutExtra == 1 ? '0' : c.LayoutExtra == 2 ? '1' : '2';
  char date[16];
  std::snprintf(date, sizeof date, "%02u%02u%02u", static_cast<unsigned>(c.Dia % 100),
                static_cast<unsigned>(c.Mes % 100), static_cast<unsigned>(c.Ano % 100));
  // Ends at offset 132; the rest of the block stays blank from its construction.
  block.replace(127, 6, date, 6);
  return link_.command(kCmdCheque, block, kChequeMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin::ExpulsaDocumento() {
  link_.command(kCmdRelease, std::string_view{}, kReleaseMs);
  return 0;
}

}  // namespace kx::ecfelginfs
