// The Bematech simulator's fiscal day: the commands, the variables in packed
// BCD and the journal.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "bematech_sim_impl.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing::bematech {
namespace {

// An empty string fails, so a missing field is refused instead of being read as zero.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int64_t Number(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // accented letters have where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Cuts as well as pads, so a long name can't shift the fields that follow it in an answer.
std::string Padded(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace

// Packs two decimal digits a byte, filling from the last byte back. Bcd(1234, 2) takes 4 and 3
// into 0x34, then 2 and 1 into 0x12. Digits that don't fit are dropped from the top: 12345 in two
// bytes gives 0x23 0x45.
std::string Bcd(std::uint64_t value, std::size_t bytes) {
  std::string out(bytes, '\0');
  for (std::size_t i = bytes; i-- > 0;) {
    const unsigned lo = static_cast<unsigned>(value % 10);
    value /= 10;
    const unsigned hi = static_cast<unsigned>(value % 10);
    value /= 10;
    out[i] = static_cast<char>(hi << 4 | lo);
  }
  return out;
}

Machine::Machine(const Options& o)
    : options(o),
      rates(o.rates),
      totalisers(o.totalisers),
      coo(o.coo),
      crz(o.crz),
      gt(o.grandTotal) {
  const auto t = now();
  lastZDay = t.day > 1 ? t.day - 1u : 1u;
  lastZMonth = t.month;
  lastZYear = t.year;
  // Calendar days start at 1, which leaves movementDay 0 free to mean that no day is open.
  if (o.dayOpen) {
    movementDay = t.day;
    movementMonth = t.month;
    movementYear = t.year;
  }
}

kx::platform::CalendarTime Machine::now() const {
  VirtualClock* clock = VirtualClock::current();
  kx::platform::CalendarTime t = clock != nullptr ? clock->wall() : kx::platform::CalendarTime{};
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Steps one day at a time so that month and year ends carry over: two days from 28 February 2024
  // pass the 29th and land on 1 March. A zero or negative offset leaves the date alone.
  for (int d = dateOffsetDays; d > 0; --d) {
    const int month = kDays[t.month - 1] + (t.month == 2 && t.year % 4 == 0 ? 1 : 0);
    if (++t.day > month) {
      t.day = 1;
      if (++t.month > 12) t.month = 1, ++t.year;
    }
  }
  return t;
}

// Keeps the date of the day's first movement. Later calls do nothing until reduction() sets
// movementDay back to 0, so sales past midnight stay under the day that was opened.
void Machine::movement() {
  if (movementDay != 0) return;
  const auto t = now();
  movementDay = t.day;
  movementMonth = t.month;
  movementYear = t.year;
}

// Cancelled items stay in the list, which keeps the item numbers stable, and are skipped here. The
// adjustment is signed: positive for a surcharge, negative for a discount.
std::int64_t Machine::couponTotal() const {
  std::int64_t total = 0;
  for (const Item& i : items) {
    if (!i.cancelled) total += i.total;
  }
  return total + adjustment;
}

// While payments come in, the answer is what is still due, unless subtotalIsTotal keeps it at the
// full total. It goes negative on overpayment: a total of 1000 with 1500 paid gives -500.
std::int64_t Machine::subtotalAnswer() const {
  if (doc != Doc::kCoupon) return 0;
  if (options.subtotalIsTotal) return couponTotal();
  return closing ? couponTotal() - paid : couponTotal();
}

std::uint8_t Machine::flags() const {
  const auto t = now();
  // Worked out from the dates, not stored, so the lock after a reduction ends by itself once now()
  // reaches another day.
  const bool reduced = lastZDay == t.day && lastZMonth == t.month && lastZYear == t.year;
  std::uint8_t f = 0;
  if (doc == Doc::kCoupon) f |= 0x01;
  if (doc == Doc::kCoupon && closing) f |= 0x02;
  if (daylight) f |= 0x04;
  if (reduced) f |= 0x08;
  if (canCancelLast) f |= 0x20;
  return f;
}

// Built anew for each answer and after the command has run, so a request that opens a coupon
// already reports it open.
std::uint8_t Machine::st1() const {
  std::uint8_t s = 0;
  if (doc == Doc::kCoupon) s |= 0x02;
  if (paperLow) s |= 0x40;
  if (paperOut) s |= 0x80;
  return s;
}

// An open coupon is journalled as cancelled under its own number, and any document is closed. The
// counters, the grand total and the open day survive the loss.
void Machine::powerLost() {
  if (doc == Doc::kCoupon) note("CANCELA CUPOM " + std::to_string(coo));
  doc = Doc::kNone;
  items.clear();
  closing = false;
  paid = 0;
  adjustment = 0;
  canCancelLast = false;
  linkedAllowed = false;
}

// Each answer has a fixed width whatever the value, since the host reads by length. The numbers
// below are binary, except '0' and '1', which are the characters, 48 and 49.
Result Machine::variable(unsigned v) const {
  const auto t = now();
  switch (v) {
    case 3:
      return {0, Bcd(gt, 9)};
    case 6:
      return {0, Bcd(coo, 3)};
    case 9:
      return {0, Bcd(crz, 2)};
    case 10:
    case 15:
      return {0, Bcd(0, 2)};
    case 14:
      return {0, Bcd(options.ecfNumber, 2)};
    case 17:
      return {0, std::string(1, static_cast<char>(flags()))};
    case 20:
      return {0, std::string(1, static_cast<char>(intervention ? 0xAA : 0))};
    case 23:
      // Six bytes, one for each part: 5 March 2024, 14:07:09 is sent as 05 03 24 14 07 09 in hex.
      return {0, Bcd(t.day, 1) + Bcd(t.month, 1) + Bcd(t.year % 100u, 1) + Bcd(t.hour, 1) +
                     Bcd(t.minute, 1) + Bcd(t.second, 1)};
    case 26:
      return {0, Bcd(lastZDay, 1) + Bcd(lastZMonth, 1) + Bcd(lastZYear % 100u, 1)};
    case 27:
      // With no day open all three parts are zero.
      return {0, Bcd(movementDay, 1) + Bcd(movementMonth, 1) + Bcd(movementYear % 100u, 1)};
    case 40:
      return {0, Padded(options.serial, 20)};
    case 41:
      return {0, Bcd(options.version, 3)};
    case 42:
      return {0, Padded(options.dialect.name, 20)};
    case '0': {
      std::string names;
      // Unused places are filled with blanks, so the answer is 30 × 19 = 570 bytes however many
      // names are set.
      for (std::size_t i = 0; i < 30; ++i) {
        names += Padded(i < totalisers.size() ? totalisers[i] : "", 19);
      }
      return {0, names};
    }
    case '1': {
      std::string names;
      for (std::size_t i = 0; i < 20; ++i) {
        names += Padded(i < options.payments.size() ? options.payments[i] : "", 16);
      }
      // The twenty names take 320 bytes; blanks make up the rest of the 620.
      return {0, Padded(names, 620)};
    }
    default:
      return fail(kErrParamType);
  }
}

// Checks the whole request before touching the coupon, so a refused item leaves items, journal and
// printed lines as they were.
Result Machine::sellItem(const std::string& p) {
  if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
  if (closing) return fail(kErrSubtotalled);
  // tax 2, price 9, quantity 7, discount 10, surcharge 10, reserved 22,
  // unit 2, code 13 and a zero byte, the description and a zero byte.
  constexpr std::size_t kFixed = 2 + 9 + 7 + 10 + 10 + 22 + 2 + 13;
  // The fixed part is 75 bytes, so the shortest valid request has 77: both zero bytes around an
  // empty description. The size must be tested first, as the other two tests index into the
  // string.
  if (p.size() < kFixed + 2 || p[kFixed] != '\0' || p.back() != '\0') return fail(kErrParamCount);
  const std::string tax = p.substr(0, 2);
  const std::string price = p.substr(2, 9), quantity = p.substr(11, 7), discount = p.substr(18, 10),
                    surcharge = p.substr(28, 10), reserved = p.substr(38, 22),
                    code = p.substr(62, 13);
  if (!AllDigits(price) || !AllDigits(quantity) || !AllDigits(discount) || !AllDigits(surcharge) ||
      !AllDigits(reserved) || !AllDigits(code)) {
    return fail(kErrParamType);
  }
  // The three letter codes need no rate; anything else is a position in rates counted from 1.
  if (tax != "FF" && tax != "II" && tax != "NN") {
    if (!AllDigits(tax)) return fail(kErrNoRate);
    const auto index = Number(tax);
    if (index < 1 || static_cast<std::size_t>(index) > rates.size()) return fail(kErrNoRate);
  }
  const std::string name = p.substr(kFixed + 1, p.size() - kFixed - 2);
  if (name.find('\0') != std::string::npos) return fail(kErrParamCount);
  // Price and quantity have three decimals; the total is truncated to cents.
  const std::int64_t gross = Number(price) * Number(quantity) / 10000;
  // The gross is in cents: price and quantity carry six decimals together, and dividing by 10000
  // leaves two. A price of 1999 and a quantity of 1500 give 2998500, cut to 299.
  const std::int64_t off = Number(discount);
  if (off > gross) return fail(119);
  if (Number(price) == 0 || Number(quantity) == 0) return fail(85);
  items.push_back({gross - off, false, tax});
  note("ITEM " + std::to_string(items.size()) + " " + tax + " " + std::to_string(gross - off));
  printed.push_back(name);
  return {};
}

// Takes payments once command 32 has set closing. The first 16 characters are the two-digit form
// and a 14-digit amount; text after them is accepted and not used.
Result Machine::payment(const std::string& p) {
  if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
  if (!closing) return fail(kErrNotSubtotalled);
  if (p.size() < 16 || !AllDigits(p.substr(0, 16))) return fail(kErrParamType);
  const auto index = Number(p.substr(0, 2));
  if (index < 1 || static_cast<std::size_t>(index) > options.payments.size()) {
    return fail(kErrNoPayment);
  }
  const std::int64_t amount = Number(p.substr(2, 14));
  if (amount == 0) return fail(90);
  // Refuses a payment when nothing is due, but the one that completes the total may exceed it. For
  // a total of 1000, 700 and then 500 are taken, and a third is refused.
  if (paid >= couponTotal()) return fail(22);
  paid += amount;
  paidWith.push_back(static_cast<unsigned>(index));
  note("PAGTO " + std::to_string(index) + " " + std::to_string(amount));
  return {};
}

Result Machine::endCoupon(const std::string& p) {
  if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
  if (!closing || paid < couponTotal()) return fail(kErrNotTotalled);
  std::size_t start = 0;
  // Splits the closing text at each CR LF. "A" CR LF "B" gives two lines, while a CR LF at the
  // very end adds no empty one.
  while (start < p.size()) {
    const std::size_t end = p.find("\r\n", start);
    printed.push_back(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  // Must be read before the items and the adjustment are cleared below, as couponTotal() is
  // computed from them.
  const std::int64_t total = couponTotal();
  gt += static_cast<std::uint64_t>(total);
  note("CUPOM " + std::to_string(coo) + " " + std::to_string(total));
  doc = Doc::kNone;
  items.clear();
  closing = false;
  canCancelLast = true;
  linkedAllowed = true;
  // Kept for command 66, which accepts just a payment form that was used on this coupon.
  lastCouponPayments = paidWith;
  paidWith.clear();
  paid = 0;
  adjustment = 0;
  return {0, {}, 200};
}

// Cancels the open coupon or, if none is open, the last closed one while canCancelLast holds.
// After success that flag is down, so a repeat fails with 27.
Result Machine::cancelCoupon() {
  if (doc == Doc::kCoupon) {
    note("CANCELA CUPOM " + std::to_string(coo));
  } else if (doc == Doc::kNone && canCancelLast) {
    // Cancelling a closed coupon takes a number of its own: with coo at 120 it becomes 121, and
    // the journal names 120. An open coupon is cancelled under the number it already has.
    ++coo;
    note("CANCELA CUPOM " + std::to_string(coo - 1));
  } else {
    return fail(27);
  }
  doc = Doc::kNone;
  items.clear();
  closing = false;
  paid = 0;
  adjustment = 0;
  paidWith.clear();
  canCancelLast = false;
  linkedAllowed = false;
  return {};
}

Result Machine::reduction() {
  if ((flags() & 0x08) != 0) return fail(kErrLockedByZ);
  // Done while doc still says coupon, so the cancellation reaches the journal, under the coupon's
  // number, before the counters move.
  if (doc == Doc::kCoupon) cancelCoupon();
  doc = Doc::kNone;
  ++crz;
  ++coo;
  const auto t = now();
  lastZDay = t.day;
  lastZMonth = t.month;
  lastZYear = t.year;
  // Closes the day. The next coupon or cash movement opens a new one through movement().
  movementDay = movementMonth = movementYear = 0;
  canCancelLast = false;
  linkedAllowed = false;
  note("REDUCAOZ " + std::to_string(crz));
  return {0, {}, 3000};
}

Result Machine::cheque(const std::string& p) {
  if (!options.chequeStation) return fail(kErrChequeNone);
  if (!chequeIn) return fail(191);
  if (p.size() < 14) return fail(kErrParamCount);
  lastCheque = p;
  // Held until command 62 reports it.
  chequePrinted = true;
  note("CHEQUE");
  return {0, {}, 500};
}

Result Machine::run(unsigned command, const std::string& p) {
  // The older set gets the first look. An empty optional means it has nothing of its own for this
  // request, and the shared code below goes on.
  if (options.dialect.olderSet) {
    if (auto r = runOlder(command, p)) return *r;
  }
  // Lack of paper stops just these commands; payments, queries and cancellations still work
  // without it.
  if (paperOut && (command == 0 || command == 63 || command == 20 || command == 34 ||
                   command == 6 || command == 5)) {
    return fail(kErrPaperOut);
  }
  // A command other than a printed line ends an open report or linked receipt.
  const bool nonFiscal = doc == Doc::kReport || doc == Doc::kLinked;
  switch (command) {
    case 0:
      if (doc == Doc::kCoupon) return fail(kErrCouponOpen);
      if (nonFiscal) return fail(kErrNonFiscalOpen);
      if ((flags() & 0x08) != 0) return fail(kErrLockedByZ);
      // The number is taken on opening, so coo is the open coupon's own number until it ends.
      ++coo;
      doc = Doc::kCoupon;
      items.clear();
      closing = false;
      paid = 0;
      adjustment = 0;
      paidWith.clear();
      canCancelLast = false;
      linkedAllowed = false;
      movement();
      note("ABRE " + std::to_string(coo));
      return {0, {}, 100};
    case 5:
      if (nonFiscal) return fail(kErrNonFiscalOpen);
      return reduction();
    case 6:
      if (doc != Doc::kNone) return fail(doc == Doc::kCoupon ? kErrCouponOpen : kErrNonFiscalOpen);
      ++coo;
      canCancelLast = false;
      linkedAllowed = false;
      note("LEITURAX");
      return {0, {}, 1000};
    case 7: {
      if (p.size() != 5 || !AllDigits(p)) return fail(kErrParamType);
      // Sixteen is also the number of rate places that command 26 sends back.
      if (rates.size() >= 16) return fail(5);
      // The first four digits are the rate; the fifth must be a digit but isn't stored.
      rates.push_back(static_cast<unsigned>(Number(p.substr(0, 4))));
      note("ALIQUOTA " + p.substr(0, 4));
      return {};
    }
    case 8:
      if (doc != Doc::kNone) return fail(kErrCouponOpen);
      ++coo;
      note("LEITURAMF " + p);
      return {0, {}, 1000};
    case 13: {
      if (doc != Doc::kCoupon || closing) return fail(kErrCouponClosed);
      // Cancels the last item sold and nothing before it. With three items and the third already
      // cancelled, the search stops at the second, sees that it isn't the last, and refuses.
      for (std::size_t i = items.size(); i-- > 0;) {
        if (!items[i].cancelled) {
          if (i + 1 != items.size()) break;
          items[i].cancelled = true;
          note("CANCELA ITEM " + std::to_string(i + 1));
          return {};
        }
      }
      return fail(kErrItemGone);
    }
    case 14:
      if (nonFiscal) return fail(kErrNonFiscalOpen);
      return cancelCoupon();
    case 18:
      // A toggle: sending the command twice restores the first state.
      daylight = !daylight;
      note(daylight ? "HORARIO VERAO ON" : "HORARIO VERAO OFF");
      return {};
    case 19:
      return {};
    case 20: {
      if (doc == Doc::kCoupon) return fail(kErrCouponOpen);
      // The first line opens a report and takes a number. Later lines, and the lines of a linked
      // receipt, are just added to the open document.
      if (doc == Doc::kNone) {
        ++coo;
        doc = Doc::kReport;
        canCancelLast = false;
        linkedAllowed = false;
        note("RELATORIO");
      }
      std::string line = p;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
      printed.push_back(line);
      return {};
    }
    case 21:
      if (!nonFiscal) return fail(kErrNoNonFiscal);
      doc = Doc::kNone;
      note("FECHA NAOFISCAL");
      return {0, {}, 100};
    case 22:
      if (p != "d") return fail(kErrParamType);
      // Stays open until setDrawerOpen(false), as no command here closes it.
      drawerOpen = true;
      note("GAVETA");
      return {};
    case 23:
      return {0, std::string(1, static_cast<char>(drawerOpen ? 1 : 0))};
    case 25: {
      if (doc != Doc::kNone) return fail(doc == Doc::kCoupon ? kErrCouponOpen : kErrNonFiscalOpen);
      if (p.size() != 16 || (p.substr(0, 2) != "SU" && p.substr(0, 2) != "SA") ||
          !AllDigits(p.substr(2))) {
        return fail(kErrParamType);
      }
      ++coo;
      canCancelLast = false;
      linkedAllowed = false;
      movement();
      // The second letter tells the two apart: "SA" with the amount 00000000005000 is noted as
      // SANGRIA 5000.
      note((p[1] == 'U' ? "SUPRIMENTO " : "SANGRIA ") + std::to_string(Number(p.substr(2))));
      return {0, {}, 100};
    }
    case 26: {
      std::string data = Bcd(rates.size(), 1);
      // The count byte is followed by sixteen two-byte rates, unused ones as zero, so the answer
      // is 33 bytes whatever the count.
      for (std::size_t i = 0; i < 16; ++i) data += Bcd(i < rates.size() ? rates[i] : 0, 2);
      return {0, data};
    }
    case 29:
      // The subtotal is negative after overpayment and is raised to zero before the unsigned
      // conversion, which would otherwise turn it into a huge number.
      return {0, Bcd(static_cast<std::uint64_t>(std::max<std::int64_t>(subtotalAnswer(), 0)), 7)};
    case 31: {
      if (doc != Doc::kCoupon || closing) return fail(kErrCouponClosed);
      if (p.size() != 4 || !AllDigits(p)) return fail(kErrParamType);
      const auto n = static_cast<std::size_t>(Number(p));
      if (n < 1 || n > items.size() || items[n - 1].cancelled) return fail(kErrItemGone);
      items[n - 1].cancelled = true;
      note("CANCELA ITEM " + std::to_string(n));
      return {};
    }
    case 32: {
      if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
      if (closing) return fail(kErrSubtotalled);
      if (couponTotal() <= 0) return fail(kErrNoItem);
      if (p.size() != 15 || (p[0] != 'a' && p[0] != 'd') || !AllDigits(p.substr(1))) {
        return fail(kErrParamType);
      }
      const std::int64_t amount = Number(p.substr(1));
      // The discount must stay below the total, so some amount is left to pay.
      if (p[0] == 'd' && amount >= couponTotal()) return fail(16);
      adjustment = p[0] == 'a' ? amount : -amount;
      // From here on items can't be sold, cancelled or discounted, and payment() starts to accept
      // money.
      closing = true;
      note(std::string("TOTALIZA ") + p[0] + " " + std::to_string(amount));
      return {};
    }
    case 34:
      return endCoupon(p);
    case 35:
      if (p.size() != 1) return fail(kErrParamCount);
      return variable(static_cast<unsigned char>(p[0]));
    case 40: {
      if (p.size() != 21 || !AllDigits(p.substr(0, 2))) return fail(kErrParamType);
      const auto index = static_cast<std::size_t>(Number(p.substr(0, 2)));
      // A name may replace an existing one or take the next place, but leave no gap: with two
      // names set, 3 adds one and 4 is refused.
      if (index < 1 || index > 30 || index > totalisers.size() + 1) return fail(102);
      const std::string name = Trim(p.substr(2));
      if (name.empty()) return fail(111);
      if (index > totalisers.size())
        totalisers.push_back(name);
      else
        totalisers[index - 1] = name;
      note("TOTALIZADOR " + name);
      return {};
    }
    case 57:
      return cheque(p);
    case 58:
    case 59:
      note(command == 58 ? "MOEDA " + Trim(p) : "MOEDAS " + Trim(p));
      return {};
    case 62: {
      if (!options.chequeStation) return fail(kErrChequeNone);
      if (p == "1") {
        if (chequeIn) note("EXPULSA");
        chequeIn = false;
        chequePrinted = false;
        return {};
      }
      std::uint8_t t = 0;
      if (chequeIn) t |= 0x20;
      // "Printed" is reported once; then the station is idle again.
      if (chequePrinted) t |= 0x04;
      chequePrinted = false;
      // The XOR inverts both bits, so a set bit means "not": no cheque gives 0x24, a cheque
      // waiting 0x04, and a cheque inserted and printed 0x00.
      return {0, std::string(1, static_cast<char>(t ^ 0x24))};
    }
    case 63:
      return sellItem(p);
    case 66: {
      if (doc != Doc::kNone) return fail(doc == Doc::kCoupon ? kErrCouponOpen : kErrNonFiscalOpen);
      if (!linkedAllowed) return fail(kErrNoLinked);
      const std::string name = Upper(Trim(p));
      bool found = false;
      for (const unsigned index : lastCouponPayments) {
        // Stored indexes count from 1. Case is ignored, so a name sent in small letters still
        // matches.
        found = found || Upper(options.payments[index - 1]) == name;
      }
      if (!found) return fail(29);
      ++coo;
      doc = Doc::kLinked;
      // Allows one linked receipt for a coupon; another needs a new coupon or payment voucher
      // first.
      linkedAllowed = false;
      canCancelLast = false;
      note("VINCULADO " + Trim(p));
      return {0, {}, 100};
    }
    case 72:
      return payment(p);
    case 93: {
      if (doc != Doc::kCoupon || closing) return fail(kErrCouponClosed);
      if (p.size() != 12 || p[0] != 'D' || !AllDigits(p.substr(1))) return fail(kErrParamType);
      // After the D come three digits of item number and eight of amount: D00200000150 takes 150
      // off item 2.
      const auto n = static_cast<std::size_t>(Number(p.substr(1, 3)));
      const std::int64_t amount = Number(p.substr(4));
      if (n < 1 || n > items.size() || items[n - 1].cancelled) return fail(kErrItemGone);
      if (amount >= items[n - 1].total) return fail(119);
      items[n - 1].total -= amount;
      note("DESCONTO ITEM " + std::to_string(n) + " " + std::to_string(amount));
      return {};
    }
    default:
      return fail(kErrUnknownCommand);
  }
}

}  // namespace kx::testing::bematech
