// The Sweda simulator's fiscal day: the commands the driver sends, run on
// the day, the document and the counters, and the data blocks of command 34.
#include <cstdio>
#include <cstdlib>

#include "kx/testing/virtual_clock.h"
#include "sweda_sim_impl.h"

namespace kx::testing::sweda {
namespace {

// Cuts at each '|' and keeps empty fields, so the field count is the number of bars plus one:
// "a||b" gives three fields. Only an empty string gives none, which run() uses to tell a missing
// parameter.
std::vector<std::string> Split(const std::string& params) {
  std::vector<std::string> out;
  if (params.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = params.find('|', start);
    out.push_back(params.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// "12,50" with `decimals` decimals as an integer of that scale; -1 when bad.
std::int64_t Scaled(const std::string& text, int decimals) {
  // Bad input gives -1. No sign is accepted, so a negative result can only mean an error, and
  // callers test for it with their range checks.
  if (text.empty()) return -1;
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  // -1 means no comma yet; from the comma on it counts decimals, which also lets a second comma be
  // refused.
  int fractionDigits = -1;
  for (const char c : text) {
    if (c == ',') {
      if (fractionDigits >= 0) return -1;
      fractionDigits = 0;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    if (fractionDigits >= 0) {
      // Surplus decimals are refused, not rounded.
      if (fractionDigits == decimals) return -1;
      fraction = fraction * 10 + (c - '0');
      ++fractionDigits;
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  // Supplies the decimals that were left out: "12,5" with two decimals has fraction 5, raised to
  // 50, and returns 12 * 100 + 50 = 1250.
  for (int d = fractionDigits < 0 ? 0 : fractionDigits; d < decimals; ++d) fraction *= 10;
  std::int64_t scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  return whole * scale + fraction;
}

// Keeps a field at its exact width. A negative value prints as zero, and a number that is too long
// loses its leading digits: 12345 in width 4 gives "2345".
std::string Zeros(std::int64_t value, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lld", width, static_cast<long long>(value < 0 ? 0 : value));
  std::string s = b;
  return s.size() > static_cast<std::size_t>(width) ? s.substr(s.size() - width) : s;
}

// resize() cuts as well as fills, so an overlong text cannot shift the fields after it in a block.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The trailing space belongs to the field: 11 characters here and 10 from TimeText, 21 for a full
// timestamp in the blocks of read().
std::string DateText(const kx::platform::CalendarTime& t) {
  char b[40];
  std::snprintf(b, sizeof b, "%02u/%02u/%04u ", t.day, t.month, t.year);
  return b;
}

// The place after the seconds holds 'V' or a space, so the width is the same with or without
// daylight time.
std::string TimeText(const kx::platform::CalendarTime& t, bool daylight = false) {
  char b[40];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u%c ", t.hour, t.minute, t.second, daylight ? 'V' : ' ');
  return b;
}

// With no VirtualClock installed this returns a default CalendarTime, so the machine still runs
// but its dates carry no meaning.
kx::platform::CalendarTime Now() {
  VirtualClock* clock = VirtualClock::current();
  return clock != nullptr ? clock->wall() : kx::platform::CalendarTime{};
}

bool SameDay(const kx::platform::CalendarTime& a, const kx::platform::CalendarTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

// A machine that starts with its day open goes through openDay(), so the opening is journalled and
// dated by the clock installed at that moment.
Machine::Machine(const Options& o)
    : options(o),
      coo(o.coo),
      crz(o.crz),
      gt(o.grandTotal),
      dayStartGt(o.grandTotal),
      rates(o.rates) {
  if (o.dayOpen) openDay();
}

// Cancelled items stay in the list, so that item numbers do not move, and count as zero here.
std::int64_t Machine::subtotal() const {
  std::int64_t s = 0;
  for (const Item& i : items) s += i.cancelled ? 0 : i.total;
  return s;
}

// Builds seven bytes that start as '0'. The first two are letters: a hardware error outranks
// intervention, which outranks the open or closed day. The next two are bit sets whose top bit is
// always on.
std::string Machine::stateBytes() const {
  std::string s(7, '0');
  s[0] = hardwareError ? 'E' : intervention ? 'D' : dayOpen ? 'C' : 'B';
  s[1] = doc == Doc::kCoupon ? 'B' : doc == Doc::kReport ? 'C' : doc == Doc::kReceipt ? 'D' : 'A';
  std::uint8_t b10 = 0x80;
  if (paperOut) b10 |= 0x60;
  if (drawerOpen) b10 |= 0x04;
  std::uint8_t b11 = 0x80;
  if (doc == Doc::kCoupon) b11 |= paying ? 0x20 : 0x10;
  // The signed difference stays right when the tick wraps: with chequeUntil 5 and the tick at
  // 0xFFFFFFFB it is -10, so the cheque is still pending. Zero means there is no cheque.
  if (chequeUntil != 0 && static_cast<std::int32_t>(NowTick() - chequeUntil) < 0) b11 |= 0x04;
  s[2] = static_cast<char>(b10);
  s[3] = static_cast<char>(b11);
  return s;
}

// Remembers gt as it stands at opening; read("A1") reports the day's sales as the difference from
// it.
void Machine::openDay() {
  dayOpen = true;
  dayStart = Now();
  dayStartGt = gt;
  journal.push_back("ABERTURA");
}

// Ends an open document without booking it to gt. A coupon counts as cancelled at its current
// subtotal, while other kinds are only journalled as closed. The day and the counters survive.
void Machine::powerLost() {
  if (doc == Doc::kCoupon) {
    cancellations += subtotal();
    journal.push_back("CANCELA CUPOM " + std::to_string(coo));
  } else if (doc != Doc::kNone) {
    journal.push_back("FECHA " + std::to_string(coo));
  }
  doc = Doc::kNone;
  items.clear();
  paying = false;
  restart = Now();
}

// The common way into coupons, reports and receipts. All refusals come before the first change, so
// a refused call uses no coo number and leaves the previous document's data alone.
Result Machine::openDocument(Doc kind) {
  if (doc != Doc::kNone) return {kCodeDocumentOpen, {}, 0};
  if (paperOut) return {kCodePaper, {}, 0};
  // A day opened on another date blocks new documents until command 16 closes it.
  if (dayOpen && !SameDay(dayStart, Now())) return {kCodeReductionDue, {}, 0};
  // The first document of a closed day opens the day by itself.
  if (!dayOpen) openDay();
  ++coo;
  doc = kind;
  items.clear();
  itemSlots.clear();
  paying = false;
  couponDiscount = 0;
  paid = 0;
  receiptTotal = 0;
  // Opening any document ends the chance to cancel the coupon closed before it.
  lastWasCoupon = false;
  lastDocument = Now();
  return {};
}

// Needs six fields: quantity, text for the journal, price, one that is not read, tax code and text
// to print. All checks run before the first push, so a refused sale leaves no trace.
Result Machine::sell(const std::vector<std::string>& p) {
  if (doc != Doc::kCoupon) return {kCodeNoDocument, {}, 0};
  if (paying || p.size() != 6) return {kCodeSyntax, {}, 0};
  // Quantity is in thousandths and price in hundredths, so dividing the product by 1000 gives
  // hundredths: 1,555 at 1,99 is 1555 * 199 / 1000 = 309.
  const std::int64_t quantity = Scaled(p[0], 3);
  const std::int64_t price = Scaled(p[2], 2);
  if (quantity <= 0 || price < 0) return {kCodeSyntax, {}, 0};
  int slot = -1;
  const std::string& tax = p[4];
  // "T18,00%" loses its first and last character and becomes 1800, which must equal a configured
  // rate. The index of that rate is the slot; if a rate is listed twice, the last one wins.
  if (!tax.empty() && tax[0] == 'T' && tax.back() == '%') {
    const std::int64_t rate = Scaled(tax.substr(1, tax.size() - 2), 2);
    for (std::size_t i = 0; i < rates.size(); ++i) {
      if (static_cast<std::int64_t>(rates[i]) == rate) slot = static_cast<int>(i);
    }
  } else if (tax == "F1") {
    slot = 15;
  } else if (tax == "I1") {
    slot = 16;
  } else if (tax == "N1") {
    slot = 17;
  }
  if (slot < 0) return {kCodeNoRate, {}, 0};
  // The printer truncates the item total.
  const std::int64_t total = quantity * price / 1000;
  // items and itemSlots grow together, because close() looks up the slot of an item by the same
  // index.
  items.push_back({total, false});
  itemSlots.push_back(slot);
  journal.push_back("ITEM " + std::to_string(items.size()) + " " + p[1] + " " +
                    std::to_string(total));
  printed.push_back(p[5]);
  return {};
}

// Sales reach gt and the tax totals only here, once the payment check has passed. A refused close
// leaves the document open, so the driver can pay more and try again.
Result Machine::close(const std::string& message) {
  if (doc == Doc::kNone) return {kCodeNoDocument, {}, 0};
  if (doc == Doc::kCoupon) {
    const std::int64_t due = subtotal() - couponDiscount;
    // Paying more than is due is accepted; gt later grows by the amount due, not by the amount
    // paid.
    if (items.empty() || paid < due) return {kCodeNotPaid, {}, 0};
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].cancelled) continue;
      const int slot = itemSlots[i];
      // Slots below 15 index the rates, and 15, 16 and 17 are the F1, I1 and N1 codes set in
      // sell(). Items are booked before the coupon discount: an item of 1000 with a discount of
      // 100 adds 1000 to its rate but 900 to gt.
      if (slot < 15)
        rateTotals[slot] += items[i].total;
      else if (slot == 15)
        substitution += items[i].total;
      else if (slot == 16)
        exempt += items[i].total;
      else
        notTaxed += items[i].total;
    }
    gt += due;
    discounts += couponDiscount;
    journal.push_back("CUPOM " + std::to_string(coo) + " " + std::to_string(due));
    lastWasCoupon = true;
  } else {
    if (doc == Doc::kReceipt) {
      // A receipt follows the same payment rule with receiptTotal in place of the items; a report
      // needs no payment.
      if (paid < receiptTotal - couponDiscount) return {kCodeNotPaid, {}, 0};
      gt += receiptTotal - couponDiscount;
    }
    journal.push_back("FECHA " + std::to_string(coo));
    lastWasCoupon = false;
  }
  // Prints the message line by line. A final "\r\n" adds no empty line, and a last line without
  // one is still printed.
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find("\r\n", start);
    if (end == std::string::npos) end = message.size();
    printed.push_back(message.substr(start, end - start));
    start = end + 2;
  }
  doc = Doc::kNone;
  items.clear();
  paying = false;
  lastDocument = Now();
  return {};
}

Result Machine::cancelCoupon() {
  // An open coupon has not reached gt yet, so only the cancellations total changes.
  if (doc == Doc::kCoupon) {
    cancellations += subtotal();
    journal.push_back("CANCELA CUPOM " + std::to_string(coo));
    doc = Doc::kNone;
    items.clear();
    paying = false;
    return {};
  }
  // Cancelling a closed coupon takes a coo number of its own. Clearing the flag makes a second
  // attempt fail.
  if (doc == Doc::kNone && lastWasCoupon) {
    ++coo;
    journal.push_back("CANCELA CUPOM " + std::to_string(coo - 1));
    lastWasCoupon = false;
    return {};
  }
  return {kCodeNoDocument, {}, 0};
}

// Runs one command. The Result holds a code, where 0 is success, then data and a busy time in
// milliseconds. Most commands use the split fields, but 7, 18, 25 and 34 take the raw text.
Result Machine::run(unsigned command, const std::string& params) {
  const std::vector<std::string> p = Split(params);
  switch (command) {
    case 1: {
      Result r = openDocument(Doc::kCoupon);
      if (r.code == 0) journal.push_back("ABRE " + std::to_string(coo));
      return r;
    }
    case 2:
      return sell(p);
    case 4: {
      if (doc != Doc::kCoupon || items.empty() || paying) return {kCodeNoDocument, {}, 0};
      const std::int64_t amount = p.empty() ? -1 : Scaled(p[0], 2);
      std::size_t n = items.size();
      // The item number is optional and defaults to the last item. Text that is not a number
      // becomes 0, and a negative one becomes a huge size, so the range check below refuses both.
      if (p.size() > 1 && !p[1].empty()) n = static_cast<std::size_t>(std::atoi(p[1].c_str()));
      if (amount <= 0 || n == 0 || n > items.size()) return {kCodeSyntax, {}, 0};
      Item& item = items[n - 1];
      if (item.cancelled || amount > item.total) return {kCodeNoItem, {}, 0};
      // The item itself shrinks, so subtotal() and the tax totals see the net value: 1000 less 150
      // leaves 850, and a later cancellation of the item adds 850.
      item.total -= amount;
      discounts += amount;
      journal.push_back("DESCONTO ITEM " + std::to_string(n) + " " + std::to_string(amount));
      return {};
    }
    case 5: {
      if (doc != Doc::kCoupon || paying) return {kCodeNoDocument, {}, 0};
      std::size_t n = 0;
      if (!p.empty() && !p[0].empty()) {
        n = static_cast<std::size_t>(std::atoi(p[0].c_str()));
      } else {
        // Without a number, searches backwards for the newest item not yet cancelled. With item 3
        // of 3 cancelled it stops at 2; if none is left, n stays 0 and is refused.
        for (std::size_t i = items.size(); i > 0 && n == 0; --i) n = items[i - 1].cancelled ? 0 : i;
      }
      if (n == 0 || n > items.size() || items[n - 1].cancelled) return {kCodeNoItem, {}, 0};
      items[n - 1].cancelled = true;
      cancellations += items[n - 1].total;
      journal.push_back("CANCELA ITEM " + std::to_string(n));
      return {};
    }
    case 6: {
      if (doc != Doc::kCoupon && doc != Doc::kReceipt) return {kCodeNoDocument, {}, 0};
      if (doc == Doc::kCoupon && subtotal() == 0) return {kCodeNoItem, {}, 0};
      if (p.size() != 2) return {kCodeSyntax, {}, 0};
      const int method = std::atoi(p[0].c_str());
      const std::int64_t amount = Scaled(p[1], 2);
      if (method < 1 || method > 20) return {kCodeBadMethod, {}, 0};
      if (amount < 0) return {kCodeSyntax, {}, 0};
      // The first payment closes the coupon to more items and discounts. Further payments are
      // allowed and add up in paid.
      paying = true;
      paid += amount;
      journal.push_back("PAGTO " + std::to_string(method) + " " + std::to_string(amount));
      return {};
    }
    case 7:
      // The message is passed whole, so a '|' inside it stays part of the text.
      return close(p.empty() ? std::string() : params);
    case 8:
      return cancelCoupon();
    case 11:
      journal.push_back("GAVETA");
      return {};
    case 12:
      if (doc != Doc::kCoupon) return {kCodeNoDocument, {}, 0};
      journal.push_back("CONSUMIDOR " + (p.empty() ? std::string() : p[0]));
      return {};
    case 14: {
      if (p.size() != 12) return {kCodeSyntax, {}, 0};
      const std::int64_t amount = Scaled(p[1], 2);
      if (amount <= 0) return {kCodeSyntax, {}, 0};
      chequeUntil = NowTick() + options.chequeMs;
      // Zero is the mark for no cheque, so a deadline that wraps to exactly 0 moves one tick on.
      if (chequeUntil == 0) chequeUntil = 1;
      journal.push_back("CHEQUE " + std::to_string(amount));
      return {};
    }
    case 15: {
      // Uses openDocument() for its checks, its coo number and the possible opening of the day,
      // then ends the document at once, as no closing command follows.
      Result r = openDocument(Doc::kReport);
      if (r.code != 0) return r;
      doc = Doc::kNone;
      journal.push_back("LEITURAX " + std::to_string(coo));
      r.busyMs = options.readingMs;
      return r;
    }
    case 16: {
      // An open coupon is cancelled first, whereas an open report or receipt makes the command
      // fail.
      if (doc == Doc::kCoupon) cancelCoupon();
      if (doc != Doc::kNone) return {kCodeDocumentOpen, {}, 0};
      if (!dayOpen) return {kCodeDayClosed, {}, 0};
      ++coo;
      ++crz;
      // The next openDocument() sees the closed day and starts a new one with a fresh dayStartGt.
      dayOpen = false;
      lastReduction = Now();
      lastWasCoupon = false;
      journal.push_back("REDUCAOZ " + std::to_string(crz));
      return {0, {}, options.reductionMs};
    }
    case 18:
      if (doc != Doc::kNone) return {kCodeDocumentOpen, {}, 0};
      // Does not go through openDocument(), so it works on a closed or overdue day and does not
      // open one.
      ++coo;
      journal.push_back("LEITURAMF " + params);
      return {0, {}, 1500};
    case 20: {
      Result r = openDocument(Doc::kReceipt);
      if (r.code == 0) journal.push_back("RECEBIMENTO " + std::to_string(coo));
      return r;
    }
    case 21: {
      if (doc != Doc::kReceipt || paying) return {kCodeNoDocument, {}, 0};
      if (p.size() != 2) return {kCodeSyntax, {}, 0};
      bool known = false;
      // The name must match one from the options or from command 37 exactly.
      for (const auto& n : options.receiptNames) known = known || n == p[0];
      const std::int64_t amount = Scaled(p[1], 2);
      if (!known) return {kCodeBadMethod, {}, 0};
      if (amount <= 0) return {kCodeSyntax, {}, 0};
      receiptTotal += amount;
      journal.push_back("VALOR " + p[0] + " " + std::to_string(amount));
      return {};
    }
    case 25: {
      if (doc != Doc::kReport) return {kCodeNoDocument, {}, 0};
      std::string line = params;
      // Drops one line ending, since printed holds bare lines.
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
      printed.push_back(line);
      return {};
    }
    case 32: {
      if (p.size() != 1 || p[0].size() < 3 || p[0][0] != 'T' || p[0].back() != '%') {
        return {kCodeSyntax, {}, 0};
      }
      const std::int64_t rate = Scaled(p[0].substr(1, p[0].size() - 2), 2);
      // At most 15 rates fit, because slots from 15 up stand for the codes without a rate.
      if (rate <= 0 || rates.size() >= 15) return {kCodeSyntax, {}, 0};
      // Rates can only be added while the day is closed.
      if (dayOpen) return {kCodeReductionDue, {}, 0};
      rates.push_back(static_cast<unsigned>(rate));
      journal.push_back("ALIQUOTA " + std::to_string(rate));
      return {};
    }
    case 34:
      return read(params);
    case 35: {
      if (p.size() != 1 || (p[0] != "S" && p[0] != "N")) return {kCodeSyntax, {}, 0};
      // Only changes the letter after the time in block I8; the clock is not shifted.
      daylight = p[0] == "S";
      journal.push_back("VERAO " + p[0]);
      return {};
    }
    case 37:
      if (p.size() != 1) return {kCodeSyntax, {}, 0};
      options.receiptNames.push_back(p[0]);
      return {};
    case 42:
      if (p.size() != 1) return {kCodeSyntax, {}, 0};
      options.reportTitles.push_back(p[0]);
      return {};
    case 43: {
      bool known = false;
      // The title must already be known from the options or from command 42.
      for (const auto& t : options.reportTitles) known = known || (!p.empty() && t == p[0]);
      if (!known) return {kCodeNoTitle, {}, 0};
      Result r = openDocument(Doc::kReport);
      if (r.code == 0) journal.push_back("RELATORIO " + std::to_string(coo));
      return r;
    }
    case 47:
      return {};
    case 55: {
      if (doc != Doc::kCoupon && doc != Doc::kReceipt) return {kCodeNoDocument, {}, 0};
      const std::int64_t amount = p.size() == 1 ? Scaled(p[0], 2) : -1;
      // Setting paying below means the discount is accepted once, before any payment, and no item
      // can follow it. close() subtracts it.
      if (amount < 0 || paying) return {kCodeSyntax, {}, 0};
      couponDiscount = amount;
      paying = true;
      journal.push_back("DESCONTO " + std::to_string(amount));
      return {};
    }
    default:
      return {kCodeUnknown, {}, 0};
  }
}

// Builds blocks of fixed-width fields without changing the machine. The reader finds fields by
// position, so the order and widths must stay as they are.
Result Machine::read(const std::string& selector) const {
  const auto now = Now();
  std::string d;
  if (selector == "A1") {
    d = Zeros(gt, 18) + std::string(14, '0') + Zeros(dayOpen ? gt - dayStartGt : 0, 14);
  } else if (selector == "A2") {
    d = DateText(lastReduction) + TimeText(lastReduction) + DateText(dayStart) +
        TimeText(dayStart) + DateText(restart) + TimeText(restart) + DateText(lastDocument) +
        TimeText(lastDocument);
  } else if (selector == "A4") {
    d = "0000" + Zeros(crz, 4) + std::string(24, '0') + Zeros(coo, 6);
  } else if (selector == "C4") {
    for (std::size_t i = 0; i < 10; ++i) {
      // A set name is marked '+' and an empty place '-'. The mark takes one of the 20 characters,
      // so names are cut after 19.
      d += i < options.receiptNames.size() ? Padded("+" + options.receiptNames[i], 20)
                                           : Padded("-", 20);
    }
  } else if (selector == "D1") {
    d = std::string(13, '0') + Zeros(discounts, 13) + Zeros(cancellations, 13) +
        Zeros(substitution, 13) + std::string(26, '0') + Zeros(notTaxed, 13) +
        std::string(26, '0') + Zeros(exempt, 13);
  } else if (selector == "D2") {
    for (std::size_t i = 0; i < 15; ++i) d += Zeros(rateTotals[i], 13);
  } else if (selector == "D4") {
    // Unused places read "0000". The order matches the totals of D2, so equal positions belong
    // together.
    for (std::size_t i = 0; i < 15; ++i) d += Zeros(i < rates.size() ? rates[i] : 0, 4);
  } else if (selector == "F1") {
    for (std::size_t i = 0; i < 8; ++i) {
      d += Padded(i < options.reportTitles.size() ? options.reportTitles[i] : "", 26);
    }
  } else if (selector == "H2") {
    d = "00000" + Zeros(options.ecfNumber, 4) + std::string(10, '0');
  } else if (selector == "I1") {
    d = Padded(options.brand, 21) + Padded(options.model, 21) + Padded("ECF-IF", 8) +
        Padded(options.serial, 20) + "  " + Padded(options.firmware, 9) + "2";
  } else if (selector == "I8") {
    d = DateText(now) + TimeText(now, daylight);
  } else if (selector == "L1") {
    // The item count includes cancelled items, but the subtotal does not.
    d = "00" + Zeros(coo, 6) + Zeros(static_cast<std::int64_t>(items.size()), 4) +
        std::string(13, '0') + Zeros(doc == Doc::kCoupon ? subtotal() : 0, 13);
  } else if (selector.size() > 1 && selector[0] == 'Q') {
    // "Q3" asks for item 3. A missing or unreadable number becomes 0 and is refused.
    const std::size_t n = static_cast<std::size_t>(std::atoi(selector.c_str() + 1));
    if (doc != Doc::kCoupon || n == 0 || n > items.size()) return {kCodeNoItem, {}, 0};
    d = std::string(62, '0') + Zeros(items[n - 1].total, 12);
  } else {
    return {kCodeSyntax, {}, 0};
  }
  return {0, d, 0};
}

}  // namespace kx::testing::sweda
