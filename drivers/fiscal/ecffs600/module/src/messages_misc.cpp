// Non-fiscal documents (linked receipt, management report), cash supply
// and withdrawal, drawer and registers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fs600_driver.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs600 {
namespace {

constexpr int kOpenRetries = 3;
constexpr int kRetriedError = 140;
constexpr std::uint32_t kOpenRetryPauseMs = 1000;
constexpr std::int64_t kLimit11 = 99999999999LL;
constexpr std::int64_t kLimit12 = 999999999999LL;

// Same rule as in the coupon code but always in cents: 30.00 in 11 digits gives "00000003000".
// NaN, negative and too large amounts give an empty string.
std::string Digits(double value, int digits, std::int64_t limit) {
  const std::int64_t cents = std::llround(value * 100);
  if (!(value >= 0) || cents < 0 || cents > limit) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(cents));
  return text;
}

}  // namespace

// Kind 2 opens a linked receipt only while a non-cash payment from FechaCupom is waiting;
// otherwise it opens a report like the other kinds. A lost answer counts as success when the
// printer shows the expected document open.
bool Fs600::openNonFiscal(std::int32_t kind) {
  if (kind == 2 && firstPaymentRegister_ != 0) {
    char head[32];
    // Payment register, "01" and the coupon number cut to six digits: register 2 on coupon 123
    // gives "0201000123".
    std::snprintf(head, sizeof head, "%02d01%06lu", firstPaymentRegister_,
                  static_cast<unsigned long>(coo_ % 1000000));
    const char mark = static_cast<char>(kFieldMark);
    // The amount can't come back empty here, since FechaCupom let it through with the same
    // 12-digit limit.
    const std::string data = head + Digits(firstPaymentAmount_, 12, kLimit12) + cpf_ + mark +
                             consumerName_ + mark + consumerAddress_ + mark;
    bool opened = link_.command('F', kLinkedReceipt, data, kLinkedReceiptMs);
    if (!opened && link_.errorCode() == kErrUnknown && documentOpen(kDocLinkedReceipt)) {
      link_.setErrorCode(kNoError);
      opened = true;
    }
    if (!opened) return false;
    // Selects how the following lines are sent; FechaNaoFiscal also reads it to pick the matching
    // end command.
    commands_.setPrintCommand(kReceiptLines);
    // Cleared only once the receipt is open. A failed try keeps the payment, so the retries in
    // AbreNaoFiscal ask for the linked receipt again and do not slip into a report.
    firstPaymentRegister_ = 0;
    return true;
  }
  if (kind == 1) commands_.closePending();
  bool opened = link_.command('F', kOpenReport, "02", kOpenReportMs);
  if (!opened && link_.errorCode() == kErrUnknown && documentOpen(kDocReport)) {
    link_.setErrorCode(kNoError);
    opened = true;
  }
  if (!opened) return false;
  commands_.setPrintCommand(kReportLines);
  return true;
}

std::int32_t Fs600::AbreNaoFiscal(std::int32_t kind) {
  if (openNonFiscal(kind)) return 0;
  link_.pause(kOpenRetryPauseMs);
  // Only errors ending in 140 are tried again, such as 140 or 1140, up to three times after the
  // first attempt. With a pause after each failure, the call can wait four seconds in all.
  for (int i = 0; i < kOpenRetries && link_.errorCode() % 1000 == kRetriedError; ++i) {
    if (openNonFiscal(kind)) return 0;
    link_.pause(kOpenRetryPauseMs);
  }
  return DRVRET_ERRO;
}

// The document ends only once its lines printed: lines that did not go out
// stay for the host's retry, and the host hears of the failure.
std::int32_t Fs600::FechaNaoFiscal() {
  if (!link_.query9()) return DRVRET_NAOPRONTO;
  if (!commands_.flush()) return DRVRET_ERRO;
  // The end that matches the document opened; when it fails, the document
  // counts as ended once the printer has none open (its answer was lost,
  // or this is the host's retry of an end the printer made).
  const std::uint8_t end = commands_.printCommand() == kReportLines ? kEndReport : kEndReceipt;
  commands_.discard();
  if (!link_.command('F', end, std::string_view{}, kEndDocumentMs)) {
    const int error = link_.errorCode();
    if (!documentOpen(kDocNone)) {
      link_.setErrorCode(error);
      return DRVRET_ERRO;
    }
    link_.setErrorCode(kNoError);
  }
  // The receipt used up the coupon, so its number and payment are forgotten and a later kind 2
  // can't link to it again.
  firstPaymentRegister_ = 0;
  coo_ = 0;
  return 0;
}

// Mode 0 opens the drawer first; other modes only read it. With invertida set the sensor bit is
// taken the other way round. An unreadable status gives 0, the same as closed.
std::int32_t Fs600::Gaveta(std::uint16_t mode) {
  if (!settings_.gaveta) return DRVRET_ERRO;
  if (mode == 0) link_.openDrawer();
  if (!link_.status()) return 0;
  const bool open = link_.statusBit(4, 8);
  return (open != settings_.invertida) ? 1 : 0;
}

// Cash in or out: a document of its own. A lost answer is settled by the
// document counter, so the host's retry never moves the cash twice.
namespace {

bool CashCommand(Link& link, std::uint8_t command, const std::string& amount,
                 const std::function<std::optional<long long>()>& coo) {
  // Read before the command so that a rise can be seen: 120 before and 121 after means the
  // document was printed. Without this first reading a lost answer stays a failure.
  const auto before = coo();
  if (link.command('F', command, amount + static_cast<char>(kFieldMark), kCashMs)) return true;
  const int error = link.errorCode();
  if (error == kErrUnknown && before) {
    const auto after = coo();
    if (after && *after > *before) {
      link.setErrorCode(kNoError);
      return true;
    }
  }
  link.setErrorCode(error);
  return false;
}

}  // namespace

std::int32_t Fs600::Suprimento(const double* value) {
  if (value == nullptr) return refuse("Suprimento sem valor");
  double amount = 0;
  // Copied to a local so that the host's pointer need not be aligned.
  std::memcpy(&amount, value, sizeof amount);
  const std::string digits = Digits(amount, 11, kLimit11);
  if (digits.empty()) return refuse("Suprimento: valor fora da faixa");
  return CashCommand(link_, kSupply, digits, [this] { return number(kRegCoo); }) ? 0 : DRVRET_ERRO;
}

// The five values are added up and leave as one withdrawal. Only the sum is checked, so 20.00 in
// any one slot and zeros elsewhere gives "00000002000".
std::int32_t Fs600::Sangria(const FISCAL_SANGRIA* record) {
  if (record == nullptr) return refuse("Sangria sem valores");
  double values[5];
  std::memcpy(values, reinterpret_cast<const char*>(record) + offsetof(FISCAL_SANGRIA, Valores),
              sizeof values);
  double sum = 0;
  for (const double v : values) sum += v;
  const std::string digits = Digits(sum, 11, kLimit11);
  if (digits.empty()) return refuse("Sangria: valor fora da faixa");
  return CashCommand(link_, kWithdrawal, digits, [this] { return number(kRegCoo); }) ? 0
                                                                                     : DRVRET_ERRO;
}

// Fills the host's Valor according to Tipo, and Texto too for the clock and the serial. On a
// failed read Valor is set to 0 and an error returned; a Tipo not listed gives 0 with success.
std::int32_t Fs600::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr || host->Valor == nullptr) return refuse("LeRegistrador sem registro");
  FISCAL_REGISTRADOR reg;
  std::memcpy(&reg, host, sizeof reg);
  double value = 0;
  bool ok = true;
  auto amount = [&](unsigned n) {
    ok = link_.readRegister(n);
    // A register that was read but holds no amount counts as 0, not as an error.
    if (ok) value = link_.valueAmount().value_or(0);
  };
  auto count = [&](unsigned n, long long plus = 0) {
    const auto v = number(n);
    ok = v.has_value();
    if (ok) value = static_cast<double>(*v + plus);
  };
  switch (reg.Tipo) {
    case 1:
      amount(kRegGrandTotal);
      break;
    case 2:
    case 4:
      count(kRegCoo);
      break;
    case 3:
      // One more than the last reduction's number, so 120 in the register is reported as 121.
      count(kRegLastReductionCoo, 1);
      break;
    case 5:
      count(kRegTipo5);
      break;
    case 6:
      amount(kRegCancellations);
      break;
    case 7:
      amount(kRegDiscounts);
      break;
    case 8:
      amount(kRegTipo8);
      break;
    case 9: {
      const char code = reg.Texto != nullptr ? reg.Texto[0] : 0;
      unsigned slot = 0;
      // '1' to 'A' are consecutive in ASCII and give slots 1 to 17, so 'A' and 'F' name the same
      // slot. A code outside these cases, or no text, leaves slot 0: nothing is read and the value
      // is 0 with success.
      if (code >= '1' && code <= 'A') {
        slot = static_cast<unsigned>(code - '0');
      } else if (code == 'F') {
        slot = 17;
      } else if (code == 'I') {
        slot = 19;
      } else if (code == 'N') {
        slot = 21;
      }
      if (slot != 0) {
        char index[8];
        std::snprintf(index, sizeof index, "%02u", slot);
        ok = link_.readIndexed(kRegSlotTotal, index);
        if (ok) value = link_.valueAmount().value_or(0);
      }
      break;
    }
    case 11:
      // Taken from the driver's own count without asking the printer; it is back to 0 after a
      // close or cancellation.
      value = itemCount_;
      break;
    case 12:
      value = 48;
      break;
    case 13:
      amount(kRegDocumentTotal);
      break;
    case 14: {
      REGTEMPO clock{};
      ok = commands_.readClock(&clock);
      if (reg.Texto != nullptr) {
        // Zeroed first, so when the clock can't be read the host receives an empty string instead
        // of old content.
        char date[8] = {};
        if (ok) KXAUX_DataParaAscii(&clock.date, date);
        std::memcpy(reg.Texto, date, std::strlen(date) + 1);
      }
      break;
    }
    case 16:
      count(kRegCrz);
      break;
    case 17:
      amount(kRegDayStartTotal);
      break;
    case 20:
      count(kRegEcf);
      break;
    case 21:
      ok = link_.readRegister(kRegSerial);
      if (ok && reg.Texto != nullptr) {
        const std::string serial = link_.valueText(20);
        // The terminator is copied as well, so the host's buffer needs room for one byte more than
        // the serial.
        std::memcpy(reg.Texto, serial.c_str(), serial.size() + 1);
      }
      break;
    case 24:
      count(kRegTipo24);
      break;
    default:
      break;
  }
  if (!ok) value = 0;
  std::memcpy(reg.Valor, &value, sizeof value);
  return ok ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecffs600
