// The Mecaf commands on the simulated printer's day: most are carried to
// the Daruma printer's own commands (so the day, the coupon and the journal
// are the same state machine), their errors given the Mecaf numbers; the
// status bytes, registers, rates, clock and cheque station are answered here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "mecaf_sim_impl.h"

namespace kx::testing::mecaf {
namespace {

// Mecaf error numbers the simulator answers with.
enum : int {
  // All the named numbers stay below 0x80, so the link sends them as two digits after a '-' status
  // and not as the status byte itself.
  kErrNotNumeric = 3,
  kErrRange = 7,
  kErrSyntax = 10,
  kErrRate = 18,
  kErrOnlyNormal = 21,
  kErrNeedCoupon = 22,
  kErrInCoupon = 23,
  kErrNeedNonFiscal = 24,
  kErrInNonFiscal = 25,
  kErrDaylightOn = 26,
  kErrDaylightOff = 27,
  kErrReductionDue = 28,
  kErrReducedToday = 29,
  kErrNoItem = 31,
  kErrNoCancel = 32,
  kErrPaper = 33,
  kErrPhysical = 49,
  kErrTotalled = 50,
  kErrCloseFirst = 51,
  kErrOverPayment = 56,
  kErrPaymentRegister = 57,
  kErrTooLong = 60,
  kErrChequeState = 45,
  kErrInsertCheque = 46,
};

// The rate table is brought to exactly 16 entries, cut or padded with zeros, so the slots 0 to 14
// that command 46 sets exist from the start.
daruma::Options ToDaruma(const Options& o) {
  daruma::Options d;
  d.serial = o.serial;
  d.version = o.version;
  d.ecfNumber = o.ecfNumber;
  d.rates = o.rates;
  d.rates.resize(16, 0);
  d.dayOpen = o.dayOpen;
  d.busyMs = 0;
  return d;
}

// Gives -1 for empty text and for any character that is not a digit, a sign included, so callers
// test for a negative result. The sum has no overflow check; the longest field passed in has 15
// digits, which fits 64 bits easily.
std::int64_t Number(std::string_view text) {
  if (text.empty()) return -1;
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The width is a minimum: 42 at width 6 gives 000042, but a longer value is written in full and
// would shift the fields behind it. That is why amounts are compared with the field's largest
// value before a request is built.
std::string Zeros(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

}  // namespace

Machine::Machine(const Options& o) : options(o), printer(ToDaruma(o)) {}

// The Daruma printer's error as the Mecaf printer numbers it.
Result Machine::fromPrinter(unsigned command, std::uint8_t fs345, const std::string& data) {
  const daruma::Outcome out =
      printer.run(fs345, std::vector<std::uint8_t>(data.begin(), data.end()));
  Result r{0, out.answer, out.busyMs};
  // These two commands work inside a non-fiscal document, so a missing document is reported to
  // them as 24 and to the others as 22.
  const bool nonFiscalCommand = command == 21 || command == 26;
  switch (out.error) {
    case 0:
      break;
    case daruma::kErrDocumentOpen:
      // The printer says just that a document is open; its kind, read after the command was tried,
      // chooses between 25 and 23.
      r.error = printer.doc == daruma::Doc::kNonFiscal ? kErrInNonFiscal : kErrInCoupon;
      break;
    case daruma::kErrNoDocument:
      r.error = nonFiscalCommand ? kErrNeedNonFiscal : kErrNeedCoupon;
      break;
    case daruma::kErrNothingToCancel:
      r.error = kErrNoCancel;
      break;
    case daruma::kErrNotNumeric:
      r.error = kErrNotNumeric;
      break;
    case daruma::kErrItemNotFound:
      r.error = kErrNoItem;
      break;
    case daruma::kErrNoRate:
      r.error = kErrRate;
      break;
    case daruma::kErrReducedToday:
      r.error = kErrReducedToday;
      break;
    case daruma::kErrReductionDue:
      r.error = kErrReductionDue;
      break;
    case daruma::kErrBadPayment:
      r.error = kErrPaymentRegister;
      break;
    case daruma::kErrCloseSequence:
      // One sequence error of the printer has two Mecaf numbers: 50 when command 6 meets it, 51
      // for the other commands.
      r.error = command == 6 ? kErrTotalled : kErrCloseFirst;
      break;
    case daruma::kErrInFiscalDay:
      r.error = kErrOnlyNormal;
      break;
    case daruma::kErrNoLinkedReceipt:
      r.error = kErrNeedNonFiscal;
      break;
    case daruma::kErrPaper:
      r.error = kErrPaper;
      break;
    case 24:
      r.error = kErrOverPayment;
      break;
    default:
      r.error = kErrSyntax;
      break;
  }
  return r;
}

// Packs the flags into five bytes written as ten hex digits. An open coupon with daylight time on
// and a cheque station fitted, nothing else set, gives 0x41 in the first byte and 4 in the fourth:
// 4100000400.
std::string Machine::statusText() const {
  std::uint8_t s[5] = {};
  const daruma::Printer& p = printer;
  if (p.doc == daruma::Doc::kCoupon) s[0] |= 1;
  if (p.doc == daruma::Doc::kNonFiscal) s[0] |= 2;
  if (intervention) s[0] |= 8;
  // Set when the open day began on another date than the printer's today, which setDateOffsetDays
  // can bring about.
  if (p.dayOpen && !(p.dayDate == p.today())) s[0] |= 0x20;
  if (daylight) s[0] |= 0x40;
  if (printerError) s[2] |= 1;
  if (p.drawerOpen) s[2] |= 2;
  if (p.paperOut) s[2] |= 0x40;
  if (chequeIn) s[3] |= 1;
  if (options.chequeStation) s[3] |= 4;
  if (options.rounds) s[4] |= 4;
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X", s[0], s[1], s[2], s[3], s[4]);
  return text;
}

// [sign] quantity(6) price(11) tax(3) '&' discount(15) unit(2) code(13)
// '0' description(20) | '1' description(38).
Result Machine::sellItem(const std::string& params) {
  // Dropping the optional sign first lets the offsets below count from the quantity in both forms.
  const std::size_t at = !params.empty() && params[0] == '-' ? 1 : 0;
  const std::string p = params.substr(at);
  // The fixed fields take 51 characters and the description selector is the 52nd, so this check
  // keeps p[51] and the substr calls in range. The full length must then be exactly 72 or 90.
  if (p.size() < 52) return {kErrSyntax, {}, 0};
  const std::size_t descWidth = p[51] == '1' ? 38 : p[51] == '0' ? 20 : 0;
  if (descWidth == 0 || p.size() != 52 + descWidth) return {kErrSyntax, {}, 0};
  const std::int64_t quantity = Number(p.substr(0, 6));
  const std::int64_t price = Number(p.substr(6, 11));
  const std::string tax = p.substr(17, 3);
  if (p[20] != '&') return {kErrSyntax, {}, 0};
  const std::int64_t discount = Number(p.substr(21, 15));
  if (quantity < 0 || price < 0 || discount < 0) return {kErrNotNumeric, {}, 0};
  std::string slot;
  // T00 to T14 become the printer's letters A to O, so T03 is sent as "TD". Number's -1 for a
  // non-digit fails the first comparison.
  if (tax[0] == 'T' && Number(tax.substr(1)) >= 0 && Number(tax.substr(1)) <= 14) {
    slot = std::string("T") + static_cast<char>('A' + Number(tax.substr(1)));
  } else if ((tax == "F00") || tax == "I00" || tax == "N00") {
    slot = std::string(1, tax[0]) + " ";
  } else {
    return {15, {}, 0};
  }
  // The printer's own price field holds thousandths.
  if (price * 10 > 99999999) return {kErrTooLong, {}, 0};
  const std::string data = slot + p.substr(38, 13) + "00000" + Zeros(quantity, 10) +
                           Zeros(price * 10, 8) + p.substr(36, 2) + p.substr(52);
  Result r = fromPrinter(11, 223, data);
  if (r.error != 0) return r;
  // After a sale that succeeded, the new item is the last one in items and its line the last in
  // the journal; the two pop_back calls below rely on that.
  daruma::Item& item = printer.items.back();
  // The discount is applied after the sale because its limit is the total the printer worked out.
  // A discount equal to the total is accepted and brings the item to zero; a larger one takes the
  // item and its journal line back.
  if (discount > item.total) {
    printer.items.pop_back();
    printer.journal.pop_back();
    return {kErrOverPayment, {}, 0};
  }
  if (discount > 0) {
    item.total -= discount;
    printer.discounts += discount;
    printer.journal.push_back("DESCONTO ITEM " + std::to_string(printer.items.size()) + " " +
                              std::to_string(discount));
  }
  return r;
}

Result Machine::readRegister(const std::string& params) const {
  const daruma::Printer& p = printer;
  if (params.size() != 3 || params[0] != 'M') return {kErrSyntax, {}, 0};
  const std::int64_t reg = Number(params.substr(1));
  if (reg < 0) return {kErrNotNumeric, {}, 0};
  if (reg <= 14) return {0, Zeros(p.slotTotals[reg], 14), 0};
  switch (reg) {
    // Registers 32, 33 and 34 read slots 17, 18 and 16 in that order, so they can't be folded into
    // the direct indexing above.
    case 32:
      return {0, Zeros(p.slotTotals[17], 14), 0};
    case 33:
      return {0, Zeros(p.slotTotals[18], 14), 0};
    case 34:
      return {0, Zeros(p.slotTotals[16], 14), 0};
    case 36:
      return {0, Zeros(p.discounts, 14), 0};
    case 37:
      return {0, Zeros(0, 14), 0};
    case 38:
      return {0, Zeros(p.cancellations, 14), 0};
    case 39:
      return {0, Zeros(p.gt, 18), 0};
    case 41:
      return {0, Zeros(p.coo, 6), 0};
    case 42:
      return {0, Zeros(p.crz, 6), 0};
    case 43:
      return {0, Zeros(restarts, 6), 0};
    case 47:
      return {0, options.version, 0};
    case 48:
      return {0, Zeros(options.ecfNumber, 4), 0};
    case 49:
      return {0, options.serial, 0};
    case 83: {
      // The date is DDMMYY, and six zeros stand for no reduction yet.
      if (!p.reducedOn) return {0, "000000", 0};
      char d[16];
      std::snprintf(d, sizeof d, "%02d%02d%02d", p.reducedOn->day, p.reducedOn->month,
                    p.reducedOn->year % 100);
      return {0, d, 0};
    }
    case 95:
      return {0, options.model, 0};
    case 96:
      // Once totalled, what is still to be paid.
      if (p.doc != daruma::Doc::kCoupon) return {0, Zeros(0, 14), 0};
      if (!p.totalled) return {0, Zeros(p.subtotal(), 14), 0};
      // With a subtotal of 1000, a discount of 100 and 950 paid, the difference is -50 and the
      // answer is zero, so an overpaid coupon shows nothing left to pay.
      return {0, Zeros(std::max<std::int64_t>(p.subtotal() - p.couponDiscount - p.paid, 0), 14), 0};
    default:
      return {kErrRange, {}, 0};
  }
}

// Reached from the link for a new frame that no fault intercepts, and directly from
// reduceElsewhere. Parameters are checked before anything is passed on; fromPrinter then takes the
// Mecaf number for choosing errors and the Daruma function code for the work itself.
Result Machine::run(unsigned command, const std::string& params) {
  daruma::Printer& p = printer;
  switch (command) {
    case 1:
      if (!options.chequeStation) return {kErrChequeState, {}, 0};
      // Asking does not put a cheque in: chequeIn is set through Simulator::insertCheque, and
      // command 2 fails until then.
      chequeAsked = true;
      return {};
    case 2: {
      if (!chequeIn) return {kErrInsertCheque, {}, 0};
      if (params.size() != 293) return {kErrSyntax, {}, 0};
      const std::int64_t value = Number(params.substr(12, 14));
      if (value < 0) return {kErrNotNumeric, {}, 0};
      p.journal.push_back("CHEQUE " + std::to_string(value));
      p.printed.push_back("CHEQUE " + params.substr(26, 80));
      // The link adds this half second to its own short delay before the answer leaves.
      return {0, {}, 500};
    }
    case 4:
      chequeIn = false;
      chequeAsked = false;
      return {};
    case 6: {
      std::int64_t discount = 0;
      if (params == "%%0000") {
        discount = 0;
      } else if (params.size() == 16 && params[0] == '&') {
        discount = Number(params.substr(1));
        if (discount < 0) return {kErrNotNumeric, {}, 0};
      } else {
        return {kErrSyntax, {}, 0};
      }
      // The discount arrives with fifteen digits but the printer's field has twelve, so a larger
      // value is refused here instead of stretching the field.
      if (discount > 999999999999) return {kErrTooLong, {}, 0};
      return fromPrinter(6, 241, "1" + Zeros(discount, 12));
    }
    case 7: {
      if (params.size() != 18 || params[17] != '0') return {kErrSyntax, {}, 0};
      const std::int64_t reg = Number(params.substr(0, 2));
      const std::int64_t amount = Number(params.substr(2, 15));
      if (reg < 0 || reg > 15 || amount < 0) return {kErrNotNumeric, {}, 0};
      if (amount > 999999999999) return {kErrTooLong, {}, 0};
      // Registers 0 to 15 become the letters A to P: register 3 with 1500 is sent as
      // D000000001500.
      return fromPrinter(7, 242, std::string(1, static_cast<char>('A' + reg)) + Zeros(amount, 12));
    }
    case 8: {
      if (params.size() < 4 || params[0] != 'S') return {kErrSyntax, {}, 0};
      const std::int64_t length = Number(params.substr(1, 3));
      // The three digits after 'S' must equal the number of characters that follow, as in
      // S005HELLO. A negative length is ruled out before the cast to an unsigned type.
      if (length < 0 || static_cast<std::size_t>(length) != params.size() - 4) {
        return {kErrSyntax, {}, 0};
      }
      return fromPrinter(8, 243, params.substr(4));
    }
    case 10:
      if (intervention) return {37, {}, 0};
      return fromPrinter(10, 200, {});
    case 11:
      return sellItem(params);
    case 12:
      if (params.size() != 3) return {kErrSyntax, {}, 0};
      return fromPrinter(12, 205, params);
    case 14:
      return fromPrinter(14, 206, {});
    case 15:
      if (params != "0" && params != "1") return {kErrSyntax, {}, 0};
      return fromPrinter(15, params == "1" ? 211 : 207, {});
    case 16: {
      if (params != "0" && params != "1") return {kErrSyntax, {}, 0};
      // Both parameter values run the same reduction, dated by the printer's own clock, so a date
      // offset set by the test counts here too.
      const auto t = p.now();
      char data[40];
      std::snprintf(data, sizeof data, "%02u%02u%02u%02u%02u%02u", t.day, t.month, t.year % 100,
                    t.hour, t.minute, t.second);
      return fromPrinter(16, 208, data);
    }
    case 17:
      if (params.size() != 12 || Number(params) < 0) return {kErrSyntax, {}, 0};
      return fromPrinter(17, 209, "x" + params);
    case 20:
      if (p.doc != daruma::Doc::kNone) {
        return {p.doc == daruma::Doc::kCoupon ? kErrInCoupon : kErrInNonFiscal, {}, 0};
      }
      // The printer's request names the coupon by its COO, so the last document has to have been a
      // coupon.
      if (!p.lastWasCoupon) return {kErrNeedCoupon, {}, 0};
      return fromPrinter(20, 219, "A0" + Zeros(p.lastCouponCoo, 6) + std::string(12, '0'));
    case 21:
      return fromPrinter(21, 212, {});
    case 24:
      return fromPrinter(24, 112, "000");
    case 26:
      if (params.size() != 41 || params[0] != '0') return {kErrSyntax, {}, 0};
      return fromPrinter(26, 213, params.substr(1) + "\n");
    case 27:
      if (params == "+") {
        // Switching to the state already in force is an error, not a silent success. A real change
        // touches the flag and the journal, not the clock that command 33 reads.
        if (daylight) return {kErrDaylightOn, {}, 0};
        daylight = true;
      } else if (params == "-") {
        if (!daylight) return {kErrDaylightOff, {}, 0};
        daylight = false;
      } else {
        return {kErrSyntax, {}, 0};
      }
      p.journal.push_back(daylight ? "VERAO ON" : "VERAO OFF");
      return {};
    case 29: {
      // Taking the first two characters works on shorter text as well, and empty text gives -1, so
      // the length can be tested afterwards. The name may have 1 to 16 characters.
      const std::int64_t reg = Number(params.substr(0, 2));
      if (params.size() < 3 || params.size() > 18 || reg < 0 || reg > 15) {
        return {kErrSyntax, {}, 0};
      }
      paymentNames[static_cast<std::size_t>(reg)] = params.substr(2);
      return {};
    }
    case 30: {
      std::string text;
      // Fifteen slots of four digits make a 60-character answer; the printer's sixteenth slot is
      // left out, and an absent slot reads 0000.
      for (std::size_t i = 0; i < 15; ++i) {
        text += Zeros(i < p.options.rates.size() ? p.options.rates[i] : 0, 4);
      }
      return {0, text, 0};
    }
    case 32:
      return {0, statusText(), 0};
    case 33: {
      const auto t = p.now();
      char text[40];
      std::snprintf(text, sizeof text, "%02u%02u%02u%02u%02u%02u", t.day, t.month, t.year % 100,
                    t.hour, t.minute, t.second);
      return {0, text, 0};
    }
    case 34:
      return readRegister(params);
    case 46: {
      if (params.size() != 6) return {kErrSyntax, {}, 0};
      const std::int64_t slot = Number(params.substr(0, 2));
      const std::int64_t rate = Number(params.substr(2));
      if (slot < 0 || rate < 0) return {kErrNotNumeric, {}, 0};
      if (slot > 14) return {kErrRange, {}, 0};
      // Rates stay fixed while any document is open, so a coupon can't change its rates between
      // two items.
      if (p.doc != daruma::Doc::kNone) return {kErrInCoupon, {}, 0};
      p.options.rates.resize(16, 0);
      p.options.rates[static_cast<std::size_t>(slot)] = static_cast<unsigned>(rate);
      p.journal.push_back("ALIQUOTA " + std::to_string(slot) + " " + std::to_string(rate));
      return {};
    }
    default:
      return {2, {}, 0};
  }
}

}  // namespace kx::testing::mecaf
