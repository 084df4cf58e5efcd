// The Epson FB simulator's fiscal day: the commands a driver uses, their
// checks against the day and the document, their reply fields and the
// journal.
#include <cstdio>
#include <cstdlib>

#include "epson_fb_sim_impl.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing::epson {
namespace {

// Pads with zeros to at least the given width, so 42 at width 6 gives "000042", and longer numbers
// are not cut. Negative values are written as 0, because reply fields carry no sign.
std::string digits(std::int64_t value, int width = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value < 0 ? 0 : value));
  return text;
}

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Text that is not a number gives 0, which the callers' range checks starting at 1 then reject.
std::int64_t numberOf(const std::string& text) { return std::atoll(text.c_str()); }

Outcome done(std::vector<std::string> fields = {}, std::uint32_t busyMs = 0) {
  return Outcome{0, std::move(fields), busyMs};
}
Outcome refused(std::uint16_t code) { return Outcome{code, {}, 0}; }

}  // namespace

// Starts the state from the options. firstCoo is one past the current number because documents
// raise coo before using it.
Machine::Machine(const Options& o) : options(o) {
  dayOpen = o.dayOpen;
  coo = o.coo;
  firstCoo = o.coo + 1;
  crz = o.crz;
  // At most 20 rates are taken, coded T01 to T20, since slots 20 to 22 belong to the fixed codes
  // in slotOf().
  for (std::size_t i = 0; i < o.rates.size() && i < 20; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "T%02u", static_cast<unsigned>(i + 1));
    rates.push_back({code, o.rates[i]});
  }
  for (std::size_t i = 0; i < o.methods.size() && i < methods.size(); ++i)
    methods[i] = o.methods[i];
}

std::uint16_t Machine::printerStatus() const {
  std::uint16_t s = 0;
  if (paperOut) s |= 0x0001;
  if (drawerOpen) s |= 0x1000;
  if (printerError) s |= 0x4000;
  return s;
}

std::uint16_t Machine::fiscalStatus() const {
  // The document kind goes into the status word as its own enum value, so renumbering Doc changes
  // what the driver reads.
  std::uint16_t s = static_cast<std::uint16_t>(doc);
  if (dayOpen) s |= 0x0080;
  if (intervention) s |= 0x1000;
  return s;
}

// Sums in whole cents what is still sold, less the discount on the whole coupon. Discounts on
// single items are already taken off the items themselves.
std::int64_t Machine::subtotal() const {
  std::int64_t total = 0;
  for (const SaleItem& i : items) {
    if (!i.cancelled) total += i.cents;
  }
  return total - couponDiscount;
}

// Turns a rate code into an index into slotTotals, or -1 when there is none. "T03" is found by its
// code and "Tc" by its letter, and both give slot 2 if three rates are loaded.
int Machine::slotOf(const std::string& code) const {
  if (code == "F") return 20;
  if (code == "I") return 21;
  if (code == "N") return 22;
  // "Ta", "Tb", ...: the table's entries by letter.
  if (code.size() == 2 && code[0] == 'T' && code[1] >= 'a' && code[1] <= 't') {
    const auto i = static_cast<std::size_t>(code[1] - 'a');
    return i < rates.size() ? static_cast<int>(i) : -1;
  }
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (rates[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Fields are read by position, so places without a simulated value are filled with "0" rather than
// left out.
std::vector<std::string> Machine::totals() const {
  std::vector<std::string> f(18, "0");
  f[0] = digits(gt);
  f[1] = digits(gt);
  f[2] = digits(cancellations);
  f[3] = digits(discounts);
  f[15] = digits(slotTotals[20]);
  f[16] = digits(slotTotals[21]);
  f[17] = digits(slotTotals[22]);
  return f;
}

// Gives three fields per rate in one flat list: code, rate at four digits and the total sold under
// it.
std::vector<std::string> Machine::taxTable() const {
  std::vector<std::string> f;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    f.push_back(rates[i].code);
    f.push_back(digits(rates[i].rate, 4));
    f.push_back(digits(slotTotals[i]));
  }
  return f;
}

Outcome Machine::sell(const std::vector<std::string>& f) {
  if (doc != Doc::kCoupon) return refused(kRcBadState);
  // Items are refused once a payment or a coupon discount has been made, so the sum those were
  // based on cannot grow afterwards.
  if (paid > 0 || discounted) return refused(kRcAfterDiscount);
  if (f.size() < 6) return refused(kRcMissingFields);
  if (f[1].empty() || !allDigits(f[2]) || !allDigits(f[4])) return refused(kRcBadField);
  const int slot = slotOf(f[5]);
  if (slot < 0) return refused(kRcNoRate);
  // Quantity in thousandths times the price in cents, truncated.
  const std::int64_t cents = numberOf(f[2]) * numberOf(f[4]) / 1000;
  items.push_back({cents, slot, false});
  lastItem = static_cast<std::uint32_t>(items.size());
  note("ITEM " + std::to_string(lastItem) + " " + f[0] + " " + std::to_string(cents));
  printed.push_back(f[0] + " " + f[1]);
  return done({std::to_string(lastItem)});
}

Outcome Machine::pay(const std::vector<std::string>& f) {
  if (doc != Doc::kCoupon && doc != Doc::kReceipt) return refused(kRcBadState);
  if (f.size() < 2 || !allDigits(f[0]) || !allDigits(f[1])) return refused(kRcMissingFields);
  const auto method = static_cast<unsigned>(numberOf(f[0]));
  if (method < 1 || method > 19 || methods[method - 1].name.empty()) return refused(kRcNoPayment);
  // Payment is refused only when nothing is due any more, so the last one may exceed the rest: on
  // 1000, two payments of 600 are taken and a third is refused.
  const std::int64_t due = (doc == Doc::kCoupon ? subtotal() : receiptAmount) - paid;
  if (due <= 0) return refused(kRcPaidInFull);
  const std::int64_t cents = numberOf(f[1]);
  paid += cents;
  // Kept beyond the end of the coupon, because a linked document must name one of these methods.
  lastPayments.emplace_back(method, cents);
  note("PAGTO " + std::to_string(method) + " " + std::to_string(cents));
  return done();
}

Outcome Machine::closeCoupon() {
  if (doc != Doc::kCoupon) return refused(kRcBadState);
  const std::int64_t net = subtotal();
  if (paid < net) return refused(kRcNotPaid);
  // Sales reach gt and the slot totals only here, so a coupon cancelled while open leaves them
  // untouched.
  gt += net;
  for (const SaleItem& i : items) {
    if (!i.cancelled && i.slot >= 0) slotTotals[static_cast<std::size_t>(i.slot)] += i.cents;
  }
  note("CUPOM " + std::to_string(coo) + " " + std::to_string(net));
  doc = Doc::kNone;
  // Remembers the coupon that a linked document refers to. Clearing linkedDone allows one such
  // document for it.
  lastCouponCoo = coo;
  linkedDone = false;
  return done({}, 200);
}

Outcome Machine::cancel(unsigned extension, const std::vector<std::string>& f) {
  if (extension == 4) {
    if (doc != Doc::kCoupon || paid > 0) return refused(kRcBadState);
    const std::int64_t n = f.empty() ? 0 : numberOf(f[0]);
    if (n < 1 || n > static_cast<std::int64_t>(items.size())) return refused(kRcNoItem);
    SaleItem& item = items[static_cast<std::size_t>(n - 1)];
    if (item.cancelled) return refused(kRcNoItem);
    // The item keeps its place and is only marked, so later item numbers still hold and a second
    // cancellation can be refused.
    item.cancelled = true;
    cancellations += item.cents;
    note("CANCELA ITEM " + std::to_string(n));
    return done({std::to_string(n), digits(item.cents)});
  }
  if (doc != Doc::kCoupon) return refused(kRcBadState);
  // The subtotal leaves out cancelled items, so they are not added twice: with items of 500 and
  // 300 and the 300 already cancelled, 500 is added and the total is 800.
  cancellations += subtotal();
  note("CANCELA CUPOM " + std::to_string(coo));
  doc = Doc::kNone;
  // Without payments on record, no linked document can follow a cancelled coupon.
  lastPayments.clear();
  return done({}, 300);
}

Outcome Machine::reduction() {
  if (!dayOpen) return refused(kRcDayClosed);
  if (doc != Doc::kNone) return refused(kRcBadState);
  ++coo;
  ++crz;
  dayOpen = false;
  daysOpen = 0;
  // The daily sums start again from zero, while gt and the counters run on.
  slotTotals = {};
  cancellations = 0;
  discounts = 0;
  note("REDUCAOZ " + std::to_string(crz));
  return done({}, 2000);
}

// Handles documents other than coupons: receipts, reports and linked ones share the text, close
// and cancel commands, which refuse when no document or a coupon is open.
Outcome Machine::nonFiscal(unsigned command, unsigned extension,
                           const std::vector<std::string>& f) {
  switch (command) {
    case 0x0E01:
      if (doc != Doc::kNone) return refused(kRcBadState);
      if (!dayOpen) return refused(kRcDayClosed);
      ++coo;
      // Extension 0 with a first field of "3" opens a receipt, which has an amount and must be
      // paid; other values open a report, which has neither.
      if (extension == 0 && !f.empty() && f[0] == "3") {
        doc = Doc::kReceipt;
        paid = 0;
        receiptAmount = 0;
        note("RECEBIMENTO " + std::to_string(coo));
      } else {
        doc = Doc::kReport;
        note("GERENCIAL " + std::to_string(coo));
      }
      return done({}, 100);
    case 0x0E02:
      if (doc == Doc::kNone || doc == Doc::kCoupon) return refused(kRcNonFiscal);
      printed.push_back(f.empty() ? std::string() : f[0]);
      return done();
    case 0x0E06:
      if (doc == Doc::kNone || doc == Doc::kCoupon) return refused(kRcNonFiscal);
      // A receipt must be paid in full before it closes. Its amount is built up by 0x0E15 and
      // reduced by 0x0E16.
      if (doc == Doc::kReceipt && paid < receiptAmount) return refused(kRcNotPaid);
      note("FECHA NAOFISCAL");
      doc = Doc::kNone;
      return done({}, 100);
    case 0x0E15:
      if (doc != Doc::kReceipt) return refused(kRcNonFiscal);
      if (f.size() < 2 || !allDigits(f[1])) return refused(kRcMissingFields);
      receiptAmount += numberOf(f[1]);
      note("VALOR RECEBIMENTO " + f[1]);
      return done();
    case 0x0E16:
      if (doc != Doc::kReceipt) return refused(kRcNonFiscal);
      if (f.empty() || !allDigits(f[0])) return refused(kRcMissingFields);
      receiptAmount -= numberOf(f[0]);
      note("DESCONTO RECEBIMENTO " + f[0]);
      return done();
    case 0x0E18:
      if (doc == Doc::kNone || doc == Doc::kCoupon) return refused(kRcNonFiscal);
      note("CANCELA NAOFISCAL");
      doc = Doc::kNone;
      return done();
    case 0x0E30: {
      // Runs after the coupon is closed, and only once for it.
      if (doc != Doc::kNone || linkedDone) return refused(kRcBadState);
      if (f.size() < 2) return refused(kRcMissingFields);
      const auto method = static_cast<unsigned>(numberOf(f[0]));
      bool found = false;
      for (const auto& p : lastPayments) {
        // The range test stands before the lookup, so methods is not indexed out of bounds. The
        // method must have been used on the last coupon and must allow linked documents.
        found = found ||
                (p.first == method && method >= 1 && method <= 19 && methods[method - 1].linked);
      }
      if (!found) return refused(kRcNoPayment);
      ++coo;
      doc = Doc::kLinked;
      linkedDone = true;
      note("VINCULADO " + std::to_string(lastCouponCoo));
      return done({}, 100);
    }
    default:
      return refused(kRcBadCommand);
  }
}

// Dispatches one command. A refusal returns before the state is changed, so the driver can correct
// the cause and send the command again.
Outcome Machine::run(unsigned command, unsigned extension, const std::vector<std::string>& f) {
  const auto now = [] {
    VirtualClock* clock = VirtualClock::current();
    return clock != nullptr ? clock->wall() : kx::platform::CalendarTime{};
  };
  // Commands from 0x0700 upwards count as printing, except the listed reads. A new read in that
  // range has to be added here, or it will be refused when paper is out.
  const bool printing = command >= 0x0700 && command != 0x0907 && command != 0x0903 &&
                        command != 0x0906 && command != 0x080A && command != 0x0810 &&
                        command != 0x0A03 && command != 0x0A0A;
  if (printing && paperOut) return refused(kRcPaper);
  switch (command) {
    case 0x0001:
      return done();
    case 0x0402:
      return done({options.serial});
    case 0x0502: {
      const auto t = now();
      char date[16], time[16];
      std::snprintf(date, sizeof date, "%02u%02u%04u", t.day, t.month, t.year);
      std::snprintf(time, sizeof time, "%02u%02u%02u", t.hour, t.minute, t.second);
      return done({date, time});
    }
    case 0x0507: {
      std::vector<std::string> fields(9, "0");
      fields[8] = digits(options.ecfNumber, 3);
      return done(fields);
    }
    case 0x050C: {
      if (f.size() < 2) return refused(kRcMissingFields);
      const auto i = static_cast<unsigned>(numberOf(f[0]));
      if (i < 1 || i > 19) return refused(kRcBadField);
      // A named method cannot be overwritten; a free position must be used.
      if (!methods[i - 1].name.empty()) return refused(kRcMethodsFull);
      methods[i - 1] = {f[1], extension == 1};
      note("MEIO " + std::to_string(i) + " " + f[1]);
      return done();
    }
    case 0x050D: {
      const auto i = f.empty() ? 0U : static_cast<unsigned>(numberOf(f[0]));
      if (i < 1 || i > 19) return refused(kRcBadField);
      if (methods[i - 1].name.empty()) return refused(kRcNoPayment);
      return done({methods[i - 1].name, methods[i - 1].linked ? "S" : "N"});
    }
    case 0x0510:
      // The daylight setting and the rate table change only while the day is closed.
      if (dayOpen) return refused(kRcDayOpen);
      daylight = !daylight;
      note(std::string("HORARIO VERAO ") + (daylight ? "on" : "off"));
      return done();
    case 0x0511:
      return done({daylight ? "S" : "N"});
    case 0x0540: {
      if (dayOpen) return refused(kRcDayOpen);
      if (f.empty() || !allDigits(f[0])) return refused(kRcMissingFields);
      if (rates.size() >= 20) return refused(kRcBadState);
      char code[8];
      std::snprintf(code, sizeof code, "T%02u", static_cast<unsigned>(rates.size() + 1));
      rates.push_back({code, static_cast<unsigned>(numberOf(f[0]))});
      note("ALIQUOTA " + std::string(code) + " " + f[0]);
      return done();
    }
    case 0x0542:
      return done(taxTable());
    case 0x0701:
      return done();
    case 0x0707:
      drawerOpen = true;
      note("GAVETA");
      return done();
    case 0x0801:
      return reduction();
    case 0x0802:
      if (doc != Doc::kNone) return refused(kRcBadState);
      ++coo;
      note("LEITURAX");
      return done({}, 1000);
    case 0x0805:
      if (dayOpen) return refused(kRcDayOpen);
      dayOpen = true;
      daysOpen = 0;
      // With coo at 120, the first document of the day will be 121.
      firstCoo = coo + 1;
      note("JORNADA");
      return done({}, 500);
    case 0x080A: {
      std::vector<std::string> fields(5, "0");
      fields[4] = digits(firstCoo, 6);
      return done(fields);
    }
    case 0x0810:
      // Reports "4" under the same daysOpen condition that makes 0x0A01 refuse a new coupon until
      // the reduction has run.
      return done({!dayOpen ? "0" : daysOpen >= 1 ? "4" : "1"});
    case 0x0903:
      return done({std::to_string(doc == Doc::kCoupon ? lastItem : 0)});
    case 0x0906:
      return done(totals());
    case 0x0907:
      return done({digits(coo, 6), digits(crz, 4)});
    case 0x0910:
      if (f.size() < 2) return refused(kRcMissingFields);
      note("LEITURAMF " + f[0] + " " + f[1]);
      return done({}, 3000);
    case 0x0A01:
      if (!dayOpen) return refused(kRcDayClosed);
      if (daysOpen >= 1) return refused(kRcReductionDue);
      if (doc != Doc::kNone) return refused(kRcBadState);
      ++coo;
      doc = Doc::kCoupon;
      // Everything belonging to the previous coupon is reset, including its payments, so it can no
      // longer get a linked document.
      items.clear();
      lastItem = 0;
      couponDiscount = 0;
      discounted = false;
      paid = 0;
      lastPayments.clear();
      note("ABRE " + std::to_string(coo));
      return done({}, 100);
    case 0x0A02:
      return sell(f);
    case 0x0A03: {
      std::vector<std::string> fields(13, "0");
      fields[12] = digits(doc == Doc::kCoupon ? subtotal() : 0);
      return done(fields);
    }
    case 0x0A04: {
      if (doc != Doc::kCoupon || paid > 0) return refused(kRcBadState);
      if (f.empty() || !allDigits(f[0])) return refused(kRcMissingFields);
      const std::int64_t cents = numberOf(f[0]);
      if (extension == 4) {
        if (items.empty() || items.back().cancelled || cents > items.back().cents) {
          return refused(kRcNoItem);
        }
        // Lowers the stored item amount, so the subtotal, a later cancellation and the slot totals
        // all use the reduced value. An item of 1000 less 200 counts as 800; a coupon discount of
        // 100 then leaves a subtotal of 700.
        items.back().cents -= cents;
        discounts += cents;
        note("DESCONTO ITEM " + std::to_string(lastItem) + " " + std::to_string(cents));
        return done();
      }
      // One discount per coupon is allowed, and sell() refuses further items after it.
      if (discounted) return refused(kRcAfterDiscount);
      discounted = true;
      couponDiscount = cents;
      discounts += cents;
      note("DESCONTO " + std::to_string(cents));
      return done();
    }
    case 0x0A05:
      return pay(f);
    case 0x0A06:
      return closeCoupon();
    case 0x0A0A:
      if (doc != Doc::kCoupon) return refused(kRcBadState);
      // The item count includes cancelled items, in line with the item numbers; the amounts do not
      // include them. An overpaid coupon shows 0 left to pay, since digits() writes negative
      // values as 0.
      return done({std::to_string(items.size()), digits(subtotal()), digits(paid),
                   digits(subtotal() - paid)});
    case 0x0A18:
      return cancel(extension, f);
    case 0x0A20:
      if (doc != Doc::kCoupon && doc != Doc::kReceipt) return refused(kRcBadState);
      if (f.size() < 4) return refused(kRcMissingFields);
      note("CONSUMIDOR " + f[0]);
      for (const std::string& line : f) printed.push_back(line);
      return done();
    case 0x0A22:
      if (doc != Doc::kCoupon && doc != Doc::kReceipt) return refused(kRcBadState);
      if (f.size() > 8) return refused(kRcBadField);
      note("MENSAGEM");
      for (const std::string& line : f) printed.push_back(line);
      return done();
    default:
      // Codes with high byte 0x0E go to nonFiscal(), which refuses those it does not know with the
      // same code as here.
      if ((command & 0xFF00) == 0x0E00) return nonFiscal(command, extension, f);
      return refused(kRcBadCommand);
  }
}

}  // namespace kx::testing::epson
