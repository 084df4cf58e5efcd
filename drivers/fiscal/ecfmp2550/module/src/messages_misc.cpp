// Non-fiscal receipts, registers, rates, clock, cash in and out, drawer and
// the names of payments and totalisers.
#include <cstdio>
#include <cstring>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/station.h"
#include "kx/kxaux/dates.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/time.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint32_t kDocumentMs = 90000;
constexpr std::uint32_t kLineMs = 10000;
constexpr std::uint16_t kErrNoNonFiscal = 30;
constexpr std::uint16_t kErrNonFiscalClosed = 96;

// The text ends at the first NUL, and blanks are dropped after that, so a 16-byte slot holding
// "Pix" padded either way gives "Pix". A slot of blanks or zeros gives an empty string, which the
// name lookups below take as no name there.
std::string Trimmed(const std::uint8_t* bytes, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(bytes), size);
  const std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Only the first 20 slots of 16 bytes, 320 of the 620 read, are turned into names. A failed read
// returns before the loop, so names held from an earlier read stay as they were.
bool Mp2550::readPaymentNames() {
  std::uint8_t names[620] = {};
  if (!link_.readVariable(kVarPayments, sizeof names, names)) return false;
  for (std::size_t i = 0; i < kPaymentNames; ++i) paymentNames_[i] = Trimmed(names + i * 16, 16);
  return true;
}

// Twenty slots of 19 bytes, 380 of the 570 read, are decoded; the remaining entries of the table
// are set empty.
bool Mp2550::readTotaliserNames() {
  std::uint8_t names[570] = {};
  if (!link_.readVariable(kVarTotalisers, sizeof names, names)) return false;
  for (std::size_t i = 0; i < kTotaliserNames; ++i) {
    totaliserNames_[i] = i < 20 ? Trimmed(names + i * 19, 19) : std::string();
  }
  return true;
}

// Two ways to open. A linked receipt right after a coupon closed for one goes out as a command of
// its own, then a heading line; other requests just print an empty line in text mode. Text mode
// set here is what FechaNaoFiscal later looks at to know there is something to close.
std::int32_t Mp2550::AbreNaoFiscal(std::int32_t kind) {
  if (!day_.aberto) return dayClosed();
  // The cancel is skipped when lastDocument_ is negative, that is after a reading X kept open or a
  // reduction Z. Its result is not looked at.
  if (kind == NAOFISCAL_GERENCIAL && lastDocument_ >= 0) CancelaCupom(nullptr);
  line_.setTextMode(false);
  if (kind == NAOFISCAL_VINCULADO && lastDocument_ == kLastCoupon) {
    // The linked receipt must name a payment. An index outside 1 to 20 falls back to 1, which also
    // keeps index - 1 within paymentNames_.
    const unsigned index =
        firstPaymentIndex_ >= 1 && firstPaymentIndex_ <= kPaymentNames ? firstPaymentIndex_ : 1;
    char params[32];
    std::snprintf(params, sizeof params, "%-16s",
                  paymentNames_[static_cast<std::size_t>(index - 1)].c_str());
    // The COO before it tells a receipt opened without an answer from one
    // never opened: without it nothing is sent.
    const auto before = readCoo();
    if (!before) return DRVRET_ERRO;
    // When the answer is lost, a COO exactly one higher proves the receipt opened: with 120
    // before, 121 now means it ran, and 120 means it did not.
    const bool opened = document(kCmdLinked, params, 20000, [&] {
      const auto now = readCoo();
      return now && *now == *before + 1;
    });
    // A refusal by the printer does not end the call while its status can still be read; the
    // heading line then decides the result. This lets a host retry go on when the receipt opened
    // the first time but its heading failed, since lastDocument_ still says kLastCoupon.
    if (!opened && (!link_.answered() || !link_.readStatus())) return DRVRET_ERRO;
    line_.setTextMode(true);
    line_.clear();
    char head[120];
    std::snprintf(head, sizeof head, "Loja: %03u Super.: %s (%.15s)",
                  static_cast<unsigned>(dadosPdv().Loja), supervisorCode().c_str(),
                  supervisorName().c_str());
    return fiscal::AlignLine(*this, head, IMP_CENTRALIZA | IMP_FIMLINHA) == 0 ? 0 : DRVRET_ERRO;
  }
  line_.setTextMode(true);
  return line_.print(nullptr, IMP_FIMLINHA, kLineMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Mp2550::FechaNaoFiscal() {
  // Closing with nothing open succeeds without any exchange, so a host that repeats the close gets
  // 0 again.
  if (!line_.textMode()) return 0;
  // A close whose answer was lost is asked again: a printer with nothing
  // open any more says so, and that is the close done.
  const bool closed = document(kCmdCloseNonFiscal, {}, kDocumentMs, [&] {
    // This runs when the first close went silent, so the second command may meet a receipt already
    // closed. Errors 30 and 96 then count as success, but only if the printer answered.
    if (link_.execute(kCmdCloseNonFiscal, {}, kDocumentMs)) return true;
    return link_.answered() &&
           (link_.errorNumber() == kErrNoNonFiscal || link_.errorNumber() == kErrNonFiscalClosed);
  });
  // The state is cleared only after a confirmed close. Clearing it earlier would make the host's
  // retry stop at the text mode test and report success with the receipt still open.
  if (!closed) return DRVRET_ERRO;
  lastDocument_ = kLastNone;
  line_.setTextMode(false);
  return 0;
}

std::int32_t Mp2550::ImprimeTexto(const char* text, std::uint32_t flags) {
  if (!day_.aberto) return dayClosed();
  if (text == nullptr) return refuse("DrvFISCAL_ImprimeTexto sem texto");
  const std::string masked = fiscal::MaskTotal(text);
  // IMP_TRACO is taken out because the rule is printed here as a second line. The text gets a
  // forced line end so the dashes start on a line of their own, one for each character: 11
  // characters, 11 dashes.
  const std::uint32_t lineFlags = flags & ~std::uint32_t{IMP_TRACO};
  if ((flags & IMP_TRACO) != 0) {
    if (!line_.print(masked.c_str(), lineFlags | IMP_FIMLINHA, kLineMs)) return DRVRET_ERRO;
    return fiscal::RepeatCharLine(*this, '-', static_cast<std::int32_t>(masked.size()),
                                  lineFlags) == 0
               ? 0
               : DRVRET_ERRO;
  }
  // Aligned text is padded to the line width before printing; text without an alignment flag goes
  // out as it is, so the host can build a line from several pieces.
  if ((flags & (IMP_CENTRALIZA | IMP_DIREITA)) != 0) {
    const std::string field = fiscal::AlignedText(masked, flags, kLineColumns);
    return line_.print(field.c_str(), flags, kLineMs) ? 0 : DRVRET_ERRO;
  }
  return line_.print(masked.c_str(), flags, kLineMs) ? 0 : DRVRET_ERRO;
}

// The amount right-aligned in 13 columns, then placed on the 48-column
// line as the flags ask, as a text is.
std::int32_t Mp2550::ImprimeValor(const double* value, std::uint32_t flags) {
  if (value == nullptr) return refuse("DrvFISCAL_ImprimeValor sem valor");
  double amount = 0;
  // Copying the bytes works for a host double at any address, where reading through the pointer
  // would need it aligned.
  std::memcpy(&amount, value, sizeof amount);
  char number[64];
  KXAUX_FormatDecimalDouble(number, amount, dadosPdv().Decimais, decimalsFlag() ? 1 : 0);
  char field[96];
  // The width is a minimum: a number of 5 characters gets 8 blanks in front, and one longer than
  // 13 is not cut.
  std::snprintf(field, sizeof field, "%13s", number);
  const std::string line = fiscal::AlignedText(field, flags, kLineColumns);
  line_.print(line.c_str(), flags, kLineMs);
  return 0;
}

std::int32_t Mp2550::AvancaLinhas(std::uint16_t count, std::uint16_t kind) {
  if (kind != 2) line_.feed(count);
  return 0;
}

// Mode 0 sends the opening command and then reads the sensor; other modes only read it. The result
// is 1 or 0 from the sensor, or DRVRET_ERRO when no drawer is configured.
std::int32_t Mp2550::Gaveta(std::uint16_t mode) {
  if (!gaveta_) return DRVRET_ERRO;
  if (mode == 0) {
    link_.execute(kCmdDrawer, "d", 4000);
    std::uint32_t pause = 500;
    // The sensor is read only after this wait has run out, so that it does not report the drawer
    // as it was before the command.
    yield(&pause, 1);
    while (yield(&pause, 0) == 0) {
    }
  }
  std::uint8_t sensor = 0;
  if (!link_.execute(kCmdDrawerSensor, {}, 1, &sensor, 2000)) return 0;
  // The setting flips the reading: a non-zero sensor gives 1 normally and 0 when inverted, and a
  // zero sensor the reverse.
  return (sensor != 0) != gavetaInvertida_ ? 1 : 0;
}

// The host's record is copied and the results go out through its Valor and Texto. CommonRegister
// is asked first; the switch sees only the types it leaves unanswered.
std::int32_t Mp2550::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr) return refuse("LeRegistrador sem registro");
  FISCAL_REGISTRADOR reg{};
  std::memcpy(&reg, host, sizeof reg);
  // Valor starts at 0, so a type that is unknown or cannot be read leaves 0 there instead of what
  // the host had.
  PutDouble(reg.Valor, 0);
  // This must come before the source is filled, since the grand total and COO are copied into it
  // by value here.
  readTotals();
  auto bcd = [&](std::uint8_t variable, std::size_t length) -> std::optional<double> {
    return link_.readBcd(variable, length, 0);
  };
  RegisterSource source;
  source.grandTotal = grandTotal_;
  source.coo = coo_;
  source.items = itemCount_;
  source.day = &day_;
  source.link = &link_;
  source.subtotal = [this] { return subtotal(); };
  if (const auto common = CommonRegister(reg, source)) return *common;
  switch (reg.Tipo) {
    case TIPOREG_NUMSERIE:
    case 28: {
      std::uint8_t text[20] = {};
      if (link_.readVariable(reg.Tipo == 28 ? kVarText28 : kVarSerial, 20, text)) {
        PutText(reg.Texto, Trimmed(text, 20), 20);
      }
      break;
    }
    case 23: {
      const std::uint16_t e = link_.errorNumber();
      // With no answer there is no error number, so the two status bytes are packed into one
      // value: st1 of 1 and st2 of 2 give 258.
      const double v = e == kNoAnswer ? static_cast<double>(link_.st2() | link_.st1() << 8) : e;
      PutDouble(reg.Valor, v);
      break;
    }
    case 24: {
      const auto v = bcd(kVarCounter24, 2);
      if (!v) return DRVRET_ERRO;
      PutDouble(reg.Valor, *v);
      break;
    }
    case 29: {
      std::uint8_t bytes[3] = {};
      if (link_.readVariable(kVarLastReduction, 3, bytes)) {
        if (const auto d = BcdToDate(bytes)) {
          REGDATA date{static_cast<std::uint16_t>(d->year), static_cast<std::uint8_t>(d->month),
                       static_cast<std::uint8_t>(d->day)};
          char text[16] = {};
          KXAUX_DataParaAscii(&date, text);
          PutText(reg.Texto, text, 20);
        }
      }
      break;
    }
    case 30:
      if (const auto v = bcd(kVarVersion, 3)) {
        // Going through a number drops leading zeros: digits 010203 become "10203".
        PutText(reg.Texto, std::to_string(static_cast<unsigned long>(*v)), 20);
      }
      break;
    case 31:
      if (const auto v = bcd(kVarCounter31, 2)) PutDouble(reg.Valor, *v);
      break;
    default:
      break;
  }
  return 0;
}

// The rates are read from the printer once and kept until DefineAliquota drops them. An index
// above the printer's own count is no error: the host gets 0 as the rate and 0 as the result.
std::int32_t Mp2550::LeAliquota(std::uint16_t index, double* out) {
  PutDouble(out, 0);
  if (index < 1 || index > 16) return DRVRET_PARAMETRO;
  if (!ratesHeld_) {
    // An answer that is not BCD is rejected like a failed exchange, and ratesHeld_ stays false, so
    // the next call asks again.
    if (!link_.execute(kCmdRates, {}, rates_.size(), rates_.data(), 2000) ||
        BcdDigits(rates_.data(), rates_.size()).empty()) {
      rates_[0] = 0xFF;
      return DRVRET_ERRO;
    }
    ratesHeld_ = true;
  }
  const auto count = BcdToDouble(rates_.data(), 1, 0);
  if (count && index <= *count) {
    // One count byte is followed by two bytes for each rate, 33 in all for 16. Index 3 starts at
    // byte 5, and digits 1800 there are 18.00.
    if (const auto rate = BcdToDouble(rates_.data() + 1 + (index - 1) * 2, 2, 2)) {
      PutDouble(out, *rate);
    }
  }
  return 0;
}

std::int32_t Mp2550::DefineAliquota(std::uint16_t rate) {
  char params[16];
  // The rate comes in hundredths and takes four digits plus a closing 0: 1800 is sent as "18000",
  // and 700 as "07000".
  std::snprintf(params, sizeof params, "%04u0", static_cast<unsigned>(rate % 10000));
  if (!link_.execute(kCmdDefineRate, params, 10000)) return DRVRET_ERRO;
  // The kept table no longer matches the printer, so the next LeAliquota must read it again.
  ratesHeld_ = false;
  return 1;
}

// Each mode has its own answers: mode 0 gives 0 with the day open and 1 otherwise, mode 1 gives 2
// with the daylight flag set and 3 without, and mode 2 sends the command.
std::int32_t Mp2550::HorarioVerao(std::int32_t mode) {
  switch (mode) {
    case 0:
      return day_.aberto ? 0 : 1;
    case 1: {
      std::uint8_t flags = 0;
      if (!link_.readVariable(kVarFlags, 1, &flags)) return DRVRET_ERRO;
      return (flags & kFlagDaylight) != 0 ? 2 : 3;
    }
    case 2:
      return link_.execute(kCmdDaylight, {}, 20000) ? 0 : DRVRET_ERRO;
    default:
      return DRVRET_ERRO;
  }
}

// The seconds are left as the host had them.
std::int32_t Mp2550::LeDataHora(REGTEMPO* record) {
  auto* out = reinterpret_cast<std::uint8_t*>(record);
  if (out == nullptr) return 0;
  // Only the date is cleared, so after a failed read the host sees a zero date while its hour and
  // minute keep their old values.
  std::memset(out, 0, 4);
  std::uint8_t clock[6] = {};
  if (!link_.readVariable(kVarClock, 6, clock)) return 0;
  const auto date = BcdToDate(clock);
  const std::string time = BcdDigits(clock + 3, 2);
  if (!date || time.empty()) return 0;
  const auto year = static_cast<std::uint16_t>(date->year);
  std::memcpy(out, &year, sizeof year);
  out[2] = static_cast<std::uint8_t>(date->month);
  out[3] = static_cast<std::uint8_t>(date->day);
  // Two BCD bytes give four digits: "1435" becomes hour 14 and minute 35.
  out[4] = static_cast<std::uint8_t>((time[0] - '0') * 10 + (time[1] - '0'));
  out[5] = static_cast<std::uint8_t>((time[2] - '0') * 10 + (time[3] - '0'));
  return 1;
}

std::int32_t Mp2550::Suprimento(const double* value) {
  const auto amount = SupplyAmount(value);
  return amount ? Caixa(true, *amount) : refuse("Suprimento sem valor");
}

std::int32_t Mp2550::Sangria(const FISCAL_SANGRIA* record) {
  const auto amount = WithdrawalAmount(record);
  return amount ? Caixa(false, *amount) : refuse("Sangria sem valores");
}

std::int32_t Mp2550::Caixa(bool supply, double amount) {
  if (!day_.aberto) return dayClosed();
  const std::string digits = Digits(amount, 14, 2);
  if (digits.empty()) return refuse("Suprimento/Sangria: valor fora do campo");
  const auto before = readCoo();
  if (!before) return DRVRET_ERRO;
  // Sending the cash command twice would book the amount twice, so a lost answer is settled by the
  // COO: one higher than before means it was taken.
  const bool done = document(kCmdCash, (supply ? "SU" : "SA") + digits, 15000, [&] {
    const auto now = readCoo();
    return now && *now == *before + 1;
  });
  return done ? 0 : DRVRET_ERRO;
}

std::int32_t Mp2550::LeNomePagamento(std::int32_t index, char* out) {
  PutText(out, "", 0);
  if (index < 1 || index > static_cast<DRVPARAM>(kPaymentNames)) return DRVRET_PARAMETRO;
  // The names are read on first use. A failed read leaves the flag false, so the next call tries
  // again.
  if (!namesHeld_) namesHeld_ = readPaymentNames();
  const std::string& name = paymentNames_[static_cast<std::size_t>(index - 1)];
  if (name.empty()) return DRVRET_ERRO;
  PutText(out, name, 16);
  return 0;
}

std::int32_t Mp2550::LeNomeTotalizador(std::int32_t index, char* out) {
  PutText(out, "", 0);
  if (index < 1 || index > static_cast<DRVPARAM>(kTotaliserNames)) return DRVRET_PARAMETRO;
  if (!totalisersHeld_) totalisersHeld_ = readTotaliserNames();
  const std::string& name = totaliserNames_[static_cast<std::size_t>(index - 1)];
  if (name.empty()) return DRVRET_ERRO;
  PutText(out, name, 19);
  return 0;
}

std::int32_t Mp2550::DefineTotalizador(const char* name) {
  if (name == nullptr) return refuse("DefineTotalizador sem nome");
  if (!totalisersHeld_) totalisersHeld_ = readTotaliserNames();
  // The new name goes to the first empty entry: with three names held, the number sent is "04".
  // The name is padded or cut to 19 characters.
  unsigned filled = 0;
  while (filled < kTotaliserNames && !totaliserNames_[filled].empty()) ++filled;
  char params[64];
  std::snprintf(params, sizeof params, "%02u%-19.19s", (filled + 1) % 100, name);
  params[21] = '\0';
  if (!link_.execute(kCmdTotaliser, params, 15000)) return DRVRET_ERRO;
  // Reading the table back makes the new name visible to LeNomeTotalizador. If that fails, the
  // flag turns false and the next lookup reads it.
  totalisersHeld_ = readTotaliserNames();
  return 0;
}

}  // namespace kx::ecfmp2550
