/*
 * Turns the host's requests into printer commands, register readings and fixed-width fields. The
 * handlers reach the printer through the DriverLink's protocol and command layer and report
 * failures as DRVRET codes. The cancellations share the coupon's state with the sale of items: an
 * item left without its discount is settled first, and host item numbers are translated before
 * they go out. From MapPayment on, the functions only map or format values and use no printer.
 */
#include "kx/ecfifs7000/shared_routines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/driverproc.h"
#include "kx/fiscal/item_totals.h"
#include "kx/fiscal/messages.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::size_t kDateText = 8;
constexpr std::uint16_t kHighestRate = 20;
constexpr unsigned kCancelCommand = 4;
constexpr unsigned kTextCommand = 56;
constexpr std::size_t kTextAt = 4;
constexpr std::size_t kMessageColumns = 40;
constexpr std::size_t kCodeDigits = 13;
constexpr std::size_t kRegisterText = 20;
constexpr unsigned kReductionCommand = 14;
constexpr std::int32_t kReductionOpen = -2;
constexpr double kColumns = 40;

// A text into the host's Texto of a register, cut to what it holds.
void putRegisterText(char* out, const std::string& text) {
  if (out == nullptr) return;
  // Up to 21 bytes are written, 20 characters and the terminator, so the host's buffer needs that
  // much room.
  const std::size_t n = std::min(text.size(), kRegisterText);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

std::int32_t Estado(DriverLink& link) {
  CommandLayer& layer = link.layer();
  if (!layer.waitPrinterReady()) return DRVRET_NAOPRONTO;
  layer.fullStatus();
  return layer.state();
}

std::int32_t LeAliquota(DriverLink& link, std::uint16_t index, double* out) {
  if (out) *out = 0;
  if (index < 1 || index > kHighestRate) return DRVRET_PARAMETRO;
  // `out` already holds 0, so an index past the printer's table reads as a zero rate, not as an
  // error.
  if (index > CommandLayer::kTaxSlots) return 0;
  TaxSlot slot;
  if (!link.taxSlot(index - 1u, &slot)) return DRVRET_ERRO;
  if (out) *out = KXAUX_AjustaDecimais(slot.percent / 100.0);
  return 0;
}

std::int32_t CalculaItem(FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  const fiscal::ItemTotals totals =
      fiscal::DiscountTruncatedItemTotals(item->Quantidade, item->PrecoUnitario, item->Desconto);
  item->TotalItem = totals.total;
  // Without a discount the host's DescontoItem stays as it came.
  if (item->Desconto > 0.001) item->DescontoItem = totals.discount;
  return 0;
}

std::int32_t CancelaItem(DriverLink& link, double* out) {
  if (out) *out = 0;
  CouponItems& items = link.items();
  Protocol& protocol = link.protocol();
  // An item left without its discount is the printer's last one; unless it goes first, a command
  // 04 without a number would cancel it in place of the host's item.
  if (!items.settle(protocol)) return DRVRET_ERRO;
  // Asked for after the settling. If item 1 was sold and the printer's item 2 was settled away,
  // the host's last item is 1 while the printer counts 2, so the data is "001".
  if (!protocol.commandChecked(kCancelCommand, items.lastItemCancel().c_str())) return DRVRET_ERRO;
  if (out) *out = items.lastValue();
  items.forgetLastValue();
  return 0;
}

std::int32_t CancelaItemNumero(DriverLink& link, const FISCAL_ITEM* item) {
  if (item == nullptr || item->NumItem == 0 || item->NumItem > 999) return DRVRET_PARAMETRO;
  CouponItems& items = link.items();
  Protocol& protocol = link.protocol();
  if (!items.settle(protocol)) return DRVRET_ERRO;
  char data[8];
  // If the printer's item 2 was settled away, the host's second item is the printer's third and
  // goes out as "003".
  std::snprintf(data, sizeof data, "%03u", items.printerNumber(item->NumItem) % 1000);
  return protocol.commandChecked(kCancelCommand, data) ? 0 : DRVRET_ERRO;
}

std::int32_t LeRegistrador(DriverLink& link, const FISCAL_REGISTRADOR* reg,
                           const RegisterRules& rules) {
  if (reg == nullptr || reg->Valor == nullptr) return DRVRET_PARAMETRO;
  CommandLayer& layer = link.layer();
  const bool fresh = reg->Tipo == TIPOREG_COO || reg->Tipo == TIPOREG_DOCUMENTO;
  bool read = false;
  // The COO and the document number get up to `cooReads` tries, each with the cache dropped; other
  // types get one. The first success ends the loop.
  for (int i = 0; i < (fresh ? rules.cooReads : 1) && !read; ++i) {
    if (fresh) link.protocol().invalidateCache();
    read = layer.readRegisters(false);
  }
  // A failed reading does not stop here: Valor is still written from what the layer holds, and
  // only the return value tells the host that the reading failed.
  const Registers& r = layer.registers();
  double value = 0;
  switch (reg->Tipo) {
    case TIPOREG_GT:
      value = r.gt;
      break;
    case TIPOREG_COO:
    case TIPOREG_DOCUMENTO:
      value = r.coo;
      break;
    case TIPOREG_COOINICIAL:
      value = link.firstDocument();
      break;
    case 5:
      value = r.tipo5;
      break;
    case TIPOREG_CANCELAMENTOS:
      value = r.cancellations;
      break;
    case TIPOREG_DESCONTOS:
      value = r.discounts;
      break;
    case TIPOREG_TOTALALIQUOTA: {
      const char code = reg->Texto != nullptr ? reg->Texto[0] : 0;
      // Texto is input for this type, where the date and serial number types write to it. A null
      // Texto gives code 0, which is not known and reads as 0.
      const bool known =
          code == 'F' || code == 'I' || code == 'N' || (code >= '1' && code <= rules.lastTaxCode);
      value = known ? layer.taxTotal(code) : 0;
      break;
    }
    case TIPOREG_ITENS:
      value = link.items().count();
      break;
    case TIPOREG_COLUNAS:
      value = kColumns;
      break;
    case TIPOREG_TOTALDOC:
      value = r.subtotal;
      break;
    case TIPOREG_DATA:
      putRegisterText(reg->Texto, r.fiscalDate);
      break;
    case TIPOREG_CRZ:
      value = r.crz;
      break;
    case TIPOREG_GTINICIAL:
      value = r.initialGt;
      break;
    case TIPOREG_NUMECF:
      value = r.ecf;
      break;
    case TIPOREG_NUMSERIE:
      if (reg->Texto != nullptr) putRegisterText(reg->Texto, link.serialNumber());
      break;
    default:
      break;
  }
  *reg->Valor = value;
  return read ? 0 : DRVRET_ERRO;
}

std::int32_t Reduction(DriverLink& link, const char* data, bool leaveOpen, std::int32_t& context) {
  Protocol& p = link.protocol();
  CommandLayer& layer = link.layer();
  p.invalidateCache();
  if (!layer.readRegisters(false)) return DRVRET_NAOPRONTO;
  const double crzBefore = layer.registers().crz;
  const bool answered = p.command(kReductionCommand, data);
  // Kept now because the register reading further down may replace the last error.
  const std::string savedError = p.lastError();
  // A printer whose refusals fail the exchange still answered.
  if (!answered && p.answerLength() > 0) return DRVRET_ERRO;
  // The printer answered and refused, so there is no doubt left for the reduction counter to
  // settle.
  if (answered && !p.done()) return DRVRET_ERRO;
  bool reduced = false;
  if (answered && leaveOpen) {
    context = kReductionOpen;
    reduced = true;
  } else if (answered) {
    reduced = layer.waitDocument("REDUCAO ");
  }
  if (reduced) return 0;
  // Reached when the answer was lost or the report's end never showed. A counter of 120 before and
  // 121 now means the reduction ran; 120 again means it did not. The cache is dropped so that the
  // old count is not compared with itself.
  p.invalidateCache();
  if (!layer.readRegisters(false)) return DRVRET_NAOPRONTO;
  if (layer.registers().crz != crzBefore) return 0;
  p.setLastError(savedError);
  return DRVRET_NAOPRONTO;
}

std::int32_t FiscalMemoryReading(Protocol& protocol, const char* start, const char* end) {
  const std::string first = start != nullptr ? FieldText(start, kDateText) : "19950101";
  const std::string last = end != nullptr ? FieldText(end, kDateText) : "19991231";
  // The offsets below reach into the eighth character, so a shorter date must be turned away
  // first. Only the length is checked, not the digits.
  if (first.size() < kDateText || last.size() < kDateText) return DRVRET_PARAMETRO;
  char data[16];
  // Each date goes out as day, month and two-digit year: 19990331 becomes 310399, the start before
  // the end.
  std::snprintf(data, sizeof data, "%.2s%.2s%.2s%.2s%.2s%.2s", first.c_str() + 6, first.c_str() + 4,
                first.c_str() + 2, last.c_str() + 6, last.c_str() + 4, last.c_str() + 2);
  return protocol.command(16, data) && protocol.done() ? 0 : DRVRET_ERRO;
}

std::optional<std::string> ReadText(Protocol& protocol, unsigned number) {
  char data[4];
  std::snprintf(data, sizeof data, "%02u", number % 100);
  const int sequence = protocol.sequence();
  const bool known = protocol.sequenceKnown();
  const bool ok = protocol.command(kTextCommand, data) && protocol.done();
  std::string text = ok ? protocol.text(kTextAt, protocol.answerLength() - kTextAt) : std::string();
  // Put back after a failed read too, together with whether the count was known.
  protocol.setSequence(sequence, known);
  if (!ok) return std::nullopt;
  return text;
}

std::uint32_t MapPayment(const PaymentMap& map, std::int32_t modality, std::int32_t submodality) {
  const auto plain = static_cast<std::uint32_t>(modality + 1);
  if (!map.use) return plain;
  // Must come before the rows are searched: an unused row is 0, and 0 / 256 would match modality
  // 0.
  if (modality == 0) return 1;
  if (submodality != 0) {
    const std::int32_t wanted = modality * 256 + submodality;
    for (std::size_t i = 0; i < kMappingEntries; ++i) {
      if ((map.rows[i] & 0xFF) != 0 && map.rows[i] == wanted)
        return static_cast<std::uint32_t>(map.codes[i]);
    }
  }
  // Any row of the modality will do here. With 770 (3 and 2) mapped to code 5, a payment of 3 and
  // 4 finds no row 772 and takes code 5 from this one.
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    if (map.rows[i] / 256 == modality) return static_cast<std::uint32_t>(map.codes[i]);
  }
  return plain;
}

std::optional<std::string> DigitsOf(double value, int width, int decimals) {
  // NaN needs the explicit test, since it would pass both range comparisons.
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  const double scaled = std::round(value * std::pow(10.0, decimals));
  // Checked after rounding, which can add a digit: 999.999 with width 5 and 2 decimals becomes
  // 100000 and is refused, while 12.5 gives "01250".
  if (scaled >= std::pow(10.0, width)) return std::nullopt;
  char out[40];
  std::snprintf(out, sizeof out, "%0*.0f", width, scaled);
  return std::string(out);
}

std::optional<std::string> ProductCode(const std::string& code) {
  if (code.empty() || code.size() > kCodeDigits) return std::nullopt;
  for (const char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(kCodeDigits - code.size(), '0') + code;
}

std::string TextOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string FieldText(const char* field, std::size_t size) {
  // The field may fill its whole size without a terminator. It must not be null;
  // FiscalMemoryReading tests for that before calling.
  return std::string(field, strnlen(field, size));
}

std::string MessageLines(const std::vector<std::string>& messages, std::size_t limit) {
  std::string lines;
  for (std::size_t i = 0; i < messages.size() && i < limit; ++i) {
    // Cutting to 40 also keeps the subtraction below from wrapping around.
    const std::string text = messages[i].substr(0, kMessageColumns);
    std::string field(kMessageColumns, ' ');
    // An odd space left over goes to the right: 5 characters start at column offset 17, with 18
    // blanks after them.
    field.replace((kMessageColumns - text.size()) / 2, text.size(), text);
    lines += "0" + field;
  }
  return lines;
}

}  // namespace kx::ecfifs7000
