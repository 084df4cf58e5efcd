// Non-fiscal receipts, drawer, registers and tax rates.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fs345_driver.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/host_text.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs345 {
namespace {

// Opens and ends non-fiscal receipts, works the drawer and answers the host's questions about
// registers and tax rates. AbreNaoFiscal issues a receipt linked to the last coupon when context_
// and the first payment allow it, and otherwise falls back on a reading X kept open;
// FechaNaoFiscal ends either and clears context_. Both judge a failed command by the printer's
// status, so that a lost answer does not make the host repeat work already done. The register and
// rate messages only read records through commands_.
constexpr std::uint32_t kDrawerByteMs = 500;
// Bounds the loop in Gaveta, which would otherwise go on as long as bytes without a CR keep
// coming.
constexpr std::size_t kDrawerAnswerMax = 64;

}  // namespace

std::int32_t Fs345::AbreNaoFiscal(std::int32_t kind) {
  if (settings_.tipoVinculado == 0) return 0;
  // After a reduction nothing may be opened, and a reading X kept open already serves as the
  // receipt.
  if (context_ == kContextReduced || context_ == kContextReadingX) return 0;
  // A linked receipt needs a coupon number in context_, kind 2 and a known first payment.
  if (context_ > 0 && kind == 2 && firstPaymentLetter_ != 0) {
    char data[32];
    // The number keeps its last six digits: payment letter 'B' and 1234567 give "AB234567".
    std::snprintf(data, sizeof data, "A%c%06lu", firstPaymentLetter_,
                  static_cast<unsigned long>(context_ % 1000000));
    char amount[32];
    // Cents in twelve digits, rounded because a product such as 19.99 * 100 can fall just below
    // the whole number: 9.00 becomes "000000000900".
    std::snprintf(amount, sizeof amount, "%012lld", std::llround(firstPaymentAmount_ * 100));
    commands_.dropCaches();
    if (link_.command(kCmdLinkedReceipt, std::string(data) + amount, kLinkedReceiptMs)) return 0;
    // Opened although its answer was lost: a non-fiscal document is open.
    const int error = link_.errorCode();
    if (error == kErrUnknown && link_.status() && link_.statusBit(3, 8)) {
      link_.setErrorCode(kNoError);
      return 0;
    }
    // The status read above may have changed the error, so the command's own is put back for the
    // host.
    link_.setErrorCode(error);
    return DRVRET_ERRO;
  }
  return LeituraX(true);
}

std::int32_t Fs345::FechaNaoFiscal() {
  if (settings_.tipoVinculado == 0) return 0;
  commands_.dropCaches();
  bool ok = true;
  // An unfinished line is printed while the document is still open. If that fails the end is sent
  // all the same, but the message answers an error.
  if (!commands_.pendingLine().empty()) ok = commands_.printLine(nullptr, 0, printingSkipped());
  context_ = kContextNone;
  if (!link_.command(kCmdEndDocument, std::string_view{}, kEndDocumentMs)) {
    // Ended although its answer was lost, or the host's retry of an end the
    // printer made: no document is open any more.
    const int error = link_.errorCode();
    const bool ended = (error == kErrUnknown || error == 12) && link_.status() &&
                       !link_.statusBit(3, 8) && !link_.statusBit(3, 4);
    link_.setErrorCode(ended ? kNoError : error);
    // A confirmed end does not make up for a pending line that failed to print.
    ok = ok && ended;
  }
  return ok ? 0 : DRVRET_ERRO;
}

std::int32_t Fs345::Gaveta(std::uint16_t mode) {
  if (!settings_.gaveta) return DRVRET_ERRO;
  // Only mode 0 sends the opening command; any other mode just reads the sensor.
  if (mode == 0) {
    if (link_.send(kCmdDrawer, Bytes{'0', '0', '0'})) {
      std::size_t n = 0;
      for (;;) {
        const int c = KXAUX_GetCommCharWait(port(), kDrawerByteMs);
        // Silence or more than 64 bytes ends the wait, and the line is drained so that leftovers
        // are not taken for the next answer.
        if (c < 0 || ++n > kDrawerAnswerMax) {
          link_.drain(true);
          break;
        }
        if (c == kCr) break;
      }
    }
  }
  if (!link_.status()) return DRVRET_ERRO;
  const bool sensor = link_.statusBit(0, 8);
  // The sensor bit is reversed when invertida is set: bit on with it off, or bit off with it on,
  // answers 1.
  return (sensor != settings_.invertida) ? 1 : 0;
}

std::int32_t Fs345::LeRegistrador(const FISCAL_REGISTRADOR* host) {
  if (host == nullptr) return refuse("LeRegistrador sem registro");
  FISCAL_REGISTRADOR reg;
  // Copying the record byte by byte makes its alignment in the host's memory irrelevant.
  std::memcpy(&reg, host, sizeof reg);
  const bool totals = commands_.readTotals();
  // The counters are read only after the totals succeeded, so the types that rest on them fail
  // with either read.
  const bool counters = totals && commands_.readCounters();
  const TotalsRecord& t = commands_.totals();
  const CountersRecord& c = commands_.counters();
  double value = 0;
  bool ok = true;
  auto text = [&](const std::string& s) {
    if (reg.Texto == nullptr) return;
    // At most 20 characters and the terminator are written, so Texto needs room for 21 bytes.
    const std::size_t n = std::min<std::size_t>(s.size(), 20);
    std::memcpy(reg.Texto, s.data(), n);
    reg.Texto[n] = '\0';
  };
  switch (reg.Tipo) {
    case 1:
      ok = commands_.readCoupon();
      value = commands_.coupon().grandTotal;
      break;
    case 2:
    case 4:
      ok = counters;
      value = c.currentDocument;
      break;
    case 3:
      ok = counters;
      value = c.firstDocument;
      break;
    case 6:
      ok = totals;
      value = t.cancellations;
      break;
    case 7:
      ok = totals;
      value = t.discounts;
      break;
    case 8:
      ok = totals;
      value = t.register8;
      break;
    case 9: {
      ok = totals;
      // Here Texto is input: its first character chooses the total. '1' gives index 0 and '@',
      // fifteen places on in ASCII, index 15; an unknown code leaves the value 0.
      const char code = reg.Texto != nullptr ? reg.Texto[0] : 0;
      // The same codes as the items' Aliquota: '1' is slot 'A', '@' slot 'P'.
      if (code >= '1' && code <= '@')
        value = t.slots[static_cast<std::size_t>(code - '1')];
      else if (code == 'F')
        value = t.substitution;
      else if (code == 'I')
        value = t.exempt;
      else if (code == 'N')
        value = t.notTaxed;
      break;
    }
    case 11:
      value = itemCount_;
      break;
    case 12:
      value = 40;
      break;
    case 13:
      ok = commands_.readCoupon();
      value = commands_.coupon().subtotal;
      break;
    case 14: {
      ok = commands_.readCoupon();
      char date[8] = {};
      if (ok) KXAUX_DataParaAscii(&commands_.coupon().date, date);
      text(date);
      break;
    }
    case 16:
      ok = counters;
      value = c.reductions;
      break;
    case 17:
      ok = totals;
      value = t.initialGrandTotal;
      break;
    case 20:
      value = commands_.identity().ecfNumber;
      break;
    case 21:
      text(commands_.identity().serial);
      break;
    default:
      break;
  }
  // Valor is written even when the read failed or the type is unknown, so only the return value
  // tells a failure.
  if (reg.Valor != nullptr) std::memcpy(reg.Valor, &value, sizeof value);
  return ok ? 0 : DRVRET_ERRO;
}

std::int32_t Fs345::LeAliquota(std::uint16_t index, double* out) {
  // The shared routine asks for the rates through this callback, a null pointer telling it that
  // they could not be read.
  return daruma::LeAliquota(index, out, [this]() -> const std::array<std::uint32_t, 16>* {
    return commands_.readTaxRates() ? &commands_.taxRates() : nullptr;
  });
}

}  // namespace kx::ecffs345
