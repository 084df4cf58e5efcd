// The simulated Daruma printer: its clock, day, coupon, registers and
// journal, and the answers of its reading commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "daruma_sim_impl.h"

namespace kx::testing::daruma {
namespace {

// Empty text or a character other than a digit gives -1, so callers test for a negative result;
// "0012" gives 12.
std::int64_t Number(const std::string& text) {
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return text.empty() ? -1 : v;
}

// Pads with zeros on the left: Zeros(42, 6) is "000042". The substr keeps a longer number from
// pushing the later fields of an answer out of place.
std::string Zeros(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return std::string(buffer).substr(0, static_cast<std::size_t>(width));
}

// Turns a two-character tax code into an Item slot: "TA" is 0, "TP" is 15, "F " is 16. The
// one-letter codes need their trailing space, and anything else gives -2.
int SlotOf(const std::string& tax) {
  if (tax.size() != 2) return -2;
  if (tax[0] == 'T' && tax[1] >= 'A' && tax[1] <= 'P') return tax[1] - 'A';
  if (tax[1] != ' ') return -2;
  if (tax[0] == 'F') return 16;
  if (tax[0] == 'I') return 17;
  if (tax[0] == 'N') return 18;
  return -2;
}

}  // namespace

Printer::Printer(const Options& o) : options(o) {
  // Flags 0-13 off, then baud rate, line height, coupon gap, cutter line,
  // earliest reduction hour, delimiter and near-end threshold.
  const std::string block = std::string(14, '0') + "9030510000000100";
  // The block covers 30 of the 50 characters. The rest must be the digit 0 and not the NUL bytes
  // the member starts with, since command 229 returns the full array.
  config.fill('0');
  std::copy(block.begin(), block.end(), config.begin());
  coo = 120;
  crz = 4;
  gt = 1000000;
  if (o.dayOpen) {
    dayOpen = true;
    dayDate = today();
    firstCoo = coo + 1;
    dayStartGt = gt;
  }
}

kx::platform::CalendarTime Printer::now() const {
  VirtualClock* clock = VirtualClock::current();
  kx::platform::CalendarTime t = clock != nullptr ? clock->wall() : kx::platform::CalendarTime{};
  // Steps one day at a time so that month and year ends carry over. With an offset of 1, 29
  // February 2024 becomes day 30, beyond that month's 29, and so 1 March.
  if (dateOffsetDays != 0 && clock != nullptr) {
    // Whole days only, by the calendar.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int d = dateOffsetDays;
    while (d > 0) {
      const int month = kDays[t.month - 1] + (t.month == 2 && t.year % 4 == 0 ? 1 : 0);
      if (++t.day > month) {
        t.day = 1;
        if (++t.month > 12) t.month = 1, ++t.year;
      }
      --d;
    }
    while (d < 0) {
      // Going back, the month changes before the day is filled in, because the new day is the last
      // one of the month before: 1 March 2024 minus one day gives 29 February.
      if (--t.day == 0) {
        if (--t.month == 0) t.month = 12, --t.year;
        t.day = static_cast<std::uint16_t>(kDays[t.month - 1] +
                                           (t.month == 2 && t.year % 4 == 0 ? 1 : 0));
      }
      ++d;
    }
  }
  return t;
}

Printer::Date Printer::today() const {
  const auto t = now();
  return {t.year, t.month, t.day};
}

std::int64_t Printer::subtotal() const {
  std::int64_t s = 0;
  // The coupon discount is not taken off here; callers subtract it where they need the net amount.
  for (const Item& i : items) s += i.cancelled ? 0 : i.total;
  return s;
}

// Shared gate for coupons and X readings; no value means go ahead. A day left open past its date
// must be reduced first, and a day reduced today cannot reopen until the date changes.
std::optional<int> Printer::fiscalDayCheck() {
  if (paperOut) return kErrPaper;
  if (reducedOn && *reducedOn == today() && !dayOpen) return kErrReducedToday;
  if (dayOpen && !(dayDate == today())) return kErrReductionDue;
  return std::nullopt;
}

// Must run before the caller raises coo, as firstCoo is the number the next document will get.
void Printer::openDayIfNeeded() {
  if (dayOpen) return;
  dayOpen = true;
  dayDate = today();
  firstCoo = coo + 1;
  dayStartGt = gt;
  note("ABERTURA");
}

void Printer::powerLost() {
  // Only a coupon leaves a cancellation behind. Neither gt nor slotTotals needs undoing, because
  // items reach them in endCoupon and not when sold.
  if (doc == Doc::kCoupon) {
    cancellations += subtotal();
    note("CANCELA CUPOM " + std::to_string(coo));
  }
  doc = Doc::kNone;
  items.clear();
  totalled = false;
  paid = 0;
}

std::string Printer::couponAnswer() const {
  const auto t = now();
  char when[32];
  std::snprintf(when, sizeof when, "%02u%02u%02u%02u%02u%04u", t.hour, t.minute, t.second, t.day,
                t.month, t.year);
  std::string a;
  a += '\x1B';
  // The answer repeats its command number after the escape byte, as the two answers below also do.
  a += static_cast<char>(239);
  a += doc == Doc::kCoupon ? "1000" : "0000";
  a += totalled ? '1' : '0';
  a += Zeros(coo, 6);
  a += when;
  // While paying, the subtotal field holds what is still due.
  const std::int64_t total = subtotal() - couponDiscount;
  // With items of 1000, a discount of 100 and 300 paid, this gives 600. Overpayment stops at zero,
  // as a negative number would put a sign among the digits.
  a += Zeros(doc != Doc::kCoupon ? 0
             : totalled          ? std::max<std::int64_t>(total - paid, 0)
                                 : total,
             14);
  a += Zeros(gt, 18);
  return a;
}

std::string Printer::totalsAnswer() const {
  std::string a;
  a += '\x1B';
  a += static_cast<char>(240);
  // The fields have no separators, so their order and widths are the format: 18 digits here, then
  // 14 for each of the others.
  a += Zeros(dayStartGt, 18);
  a += Zeros(discounts, 14);
  a += Zeros(0, 14);
  a += Zeros(slotTotals[17], 14);
  a += Zeros(slotTotals[18], 14);
  a += Zeros(slotTotals[16], 14);
  a += Zeros(cancellations, 14);
  for (int i = 0; i < 16; ++i) a += Zeros(slotTotals[i], 14);
  a += Zeros(0, 14);
  return a;
}

std::string Printer::countersAnswer() const {
  std::string a;
  a += '\x1B';
  a += static_cast<char>(244);
  a += Zeros(firstCoo, 6);
  a += Zeros(coo, 6);
  a += std::string(26, '0');
  a += Zeros(crz, 4);
  // The fields above take 44 characters; zeros fill the answer up to its fixed size of 932.
  a.resize(932, '0');
  return a;
}

Outcome Printer::sellItem(const std::string& data) {
  if (doc != Doc::kCoupon) return fail(kErrNoDocument);
  if (totalled) return fail(kErrCloseSequence);
  // tax(2) code(13) "0" "0000" quantity(10) price(8) unit(2) description.
  if (data.size() < 39) return fail(kErrSyntax);
  const int slot = SlotOf(data.substr(0, 2));
  if (slot == -2) return fail(kErrSyntax);
  if (data.substr(15, 5) != "00000") return fail(kErrSyntax);
  const std::int64_t quantity = Number(data.substr(20, 10));
  const std::int64_t price = Number(data.substr(30, 8));
  if (quantity < 0 || price < 0) return fail(kErrNotNumeric);
  if (slot < 16 && (static_cast<std::size_t>(slot) >= options.rates.size() ||
                    options.rates[static_cast<std::size_t>(slot)] == 0)) {
    return fail(kErrNoRate);
  }
  for (std::size_t i = 40; i < data.size(); ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x7F) return fail(kErrSyntax);
  }
  // Thousandths times thousandths, to cents.
  const std::int64_t total = static_cast<std::int64_t>(
      std::llround(static_cast<double>(quantity) * static_cast<double>(price) / 10000.0));
  // A quantity of 1500 at a price of 2990 comes to 448.5 and is stored as 449, since llround takes
  // halves away from zero.
  items.push_back({total, slot, false});
  std::string code = data.substr(2, 13);
  // Drops the padding in front of the code; an all-blank code becomes empty.
  code.erase(0, code.find_first_not_of(' '));
  note("ITEM " + std::to_string(items.size()) + " " + code + " " + std::to_string(total));
  printed.push_back(data.substr(40));
  return {};
}

Outcome Printer::payment(const std::string& data) {
  if (doc != Doc::kCoupon) return fail(kErrNoDocument);
  if (!totalled) return fail(kErrCloseSequence);
  // One capital letter, then twelve digits of cents.
  if (data.size() < 13 || data[0] < 'A' || data[0] > 'Z') return fail(kErrBadPayment);
  const std::int64_t amount = Number(data.substr(1, 12));
  if (amount < 0) return fail(kErrNotNumeric);
  // Payments add up without a ceiling; whether they cover the total is tested in endCoupon.
  paid += amount;
  note(std::string("PAGTO ") + data[0] + " " + std::to_string(amount));
  return {};
}

Outcome Printer::endCoupon(const std::string& data) {
  if (doc != Doc::kCoupon) return fail(kErrNoDocument);
  const std::int64_t total = subtotal() - couponDiscount;
  if (!totalled || paid < total) return fail(kErrCloseSequence);
  // The slots take the full item amounts while gt takes the net. Items of 1000 with a discount of
  // 100 add 1000 to the slots, 900 to gt and 100 to discounts.
  gt += total;
  for (const Item& i : items) {
    if (!i.cancelled) slotTotals[i.slot] += i.total;
  }
  discounts += couponDiscount;
  std::size_t start = 0;
  // Splits the closing text at each CR LF. Text after the last break is a line too, while a break
  // at the very end adds no empty line.
  while (start < data.size()) {
    const std::size_t end = data.find("\r\n", start);
    printed.push_back(data.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  printed.push_back("TOTAL " + std::to_string(total / 100) + "," + Zeros(total % 100, 2));
  note("CUPOM " + std::to_string(coo) + " " + std::to_string(total));
  doc = Doc::kNone;
  lastWasCoupon = true;
  // Kept because items is about to be cleared and command 206 may still have to take this coupon
  // back out of gt.
  lastCouponTotal = total;
  lastCouponCoo = coo;
  items.clear();
  return {0, {}, 200};
}

Outcome Printer::reduction(const std::string& data) {
  if (doc != Doc::kNone) return fail(kErrDocumentOpen);
  if (reducedOn && *reducedOn == today() && !dayOpen) return fail(kErrReducedToday);
  const auto t = now();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02u%02u%02u", t.day, t.month, t.year % 100);
  // The command must carry the printer's own date, offset included, as day, month and two-digit
  // year. The six characters after it count only toward the length.
  if (data.size() != 12 || data.substr(0, 6) != expected) return fail(kErrSyntax);
  ++coo;
  ++crz;
  dayOpen = false;
  reducedOn = today();
  // The day's registers start over, but gt is kept, and dayStartGt takes its value as the base for
  // the next day.
  std::fill(std::begin(slotTotals), std::end(slotTotals), 0);
  cancellations = 0;
  discounts = 0;
  dayStartGt = gt;
  lastWasCoupon = false;
  printed.push_back("REDUCAO Z " + std::to_string(crz));
  note("REDUCAOZ " + std::to_string(crz));
  return {0, {}, 1000};
}

Outcome Printer::run(std::uint8_t command, const std::vector<std::uint8_t>& bytes) {
  const std::string data(bytes.begin(), bytes.end());
  switch (command) {
    case 112:
      drawerOpen = true;
      note("GAVETA");
      return {};
    case 195:
      return {0, "FS345", 0};
    case 199:
      return {0, options.version, 0};
    case 200: {
      if (doc != Doc::kNone) return fail(kErrDocumentOpen);
      // The day opens only after both tests pass, so a refused command does not open one.
      if (auto e = fiscalDayCheck()) return fail(*e);
      openDayIfNeeded();
      doc = Doc::kCoupon;
      ++coo;
      items.clear();
      totalled = false;
      couponDiscount = 0;
      paid = 0;
      lastWasCoupon = false;
      note("ABRE " + std::to_string(coo));
      return {0, {}, 100};
    }
    case 205: {
      if (doc != Doc::kCoupon || totalled) return fail(kErrNoDocument);
      const std::int64_t n = Number(data);
      // Item numbers start at 1, hence n - 1. The -1 that Number gives for bad text is caught by n
      // < 1, and a cancelled item cannot be cancelled again.
      if (n < 1 || static_cast<std::size_t>(n) > items.size() ||
          items[static_cast<std::size_t>(n - 1)].cancelled) {
        return fail(kErrItemNotFound);
      }
      items[static_cast<std::size_t>(n - 1)].cancelled = true;
      cancellations += items[static_cast<std::size_t>(n - 1)].total;
      note("CANCELA ITEM " + std::to_string(n));
      return {};
    }
    case 206: {
      if (doc == Doc::kCoupon) {
        cancellations += subtotal() - couponDiscount;
        note("CANCELA CUPOM " + std::to_string(coo));
        doc = Doc::kNone;
        items.clear();
        return {0, {}, 100};
      }
      // A finished coupon can be taken back only until something clears lastWasCoupon. Its total
      // had been added to gt, so it comes off again, and the cancellation takes a document number
      // of its own.
      if (doc == Doc::kNone && lastWasCoupon) {
        gt -= lastCouponTotal;
        cancellations += lastCouponTotal;
        ++coo;
        note("CANCELA CUPOM " + std::to_string(lastCouponCoo));
        lastWasCoupon = false;
        return {0, {}, 100};
      }
      return fail(kErrNothingToCancel);
    }
    case 207:
    case 211: {
      if (doc != Doc::kNone) return fail(kErrDocumentOpen);
      if (auto e = fiscalDayCheck()) return fail(*e);
      openDayIfNeeded();
      ++coo;
      lastWasCoupon = false;
      note(command == 211 ? "LEITURAX ABERTA" : "LEITURAX");
      printed.push_back("LEITURA X");
      // Both commands print the reading; 211 leaves a document open, so that 213 can add lines
      // until 212 closes it.
      if (command == 211) doc = Doc::kNonFiscal;
      return {0, {}, 500};
    }
    case 208:
      return reduction(data);
    case 209:
      if (doc != Doc::kNone) return fail(kErrDocumentOpen);
      // Expects the letter x and twelve digits. Unlike the X reading, this command neither checks
      // nor opens the day.
      if (data.size() != 13 || data[0] != 'x' || Number(data.substr(1)) < 0) {
        return fail(kErrSyntax);
      }
      ++coo;
      printed.push_back("LEITURA DA MEMORIA FISCAL");
      note("LEITURAMF " + data.substr(1));
      return {0, {}, 500};
    case 212:
      if (doc != Doc::kNonFiscal) return fail(kErrNoDocument);
      doc = Doc::kNone;
      note("FECHA NAOFISCAL");
      return {};
    case 213:
      if (doc != Doc::kNonFiscal) return fail(kErrNoDocument);
      printed.push_back(data.substr(0, data.size() - 1));
      return {0, {}, 10};
    case 218:
      operatorLine = data;
      note("OPERADOR " + data);
      return {};
    case 219: {
      if (doc != Doc::kNone) return fail(kErrDocumentOpen);
      const std::int64_t number = Number(data.substr(2, 6));
      if (data.size() != 20 || data[0] != 'A' || !lastWasCoupon || number != lastCouponCoo) {
        return fail(kErrNoLinkedReceipt);
      }
      ++coo;
      doc = Doc::kNonFiscal;
      // Limits a coupon to one linked receipt, and also ends its chance of being cancelled.
      lastWasCoupon = false;
      note("VINCULADO " + std::to_string(number));
      return {0, {}, 100};
    }
    case 223:
      return sellItem(data);
    case 228:
      if (doc != Doc::kNone) return fail(kErrInFiscalDay);
      // At most the first 40 of the 50 characters are replaced; a shorter block leaves the others
      // as they were.
      std::copy_n(data.begin(), std::min<std::size_t>(40, data.size()), config.begin());
      note("CONFIGURA");
      return {};
    case 229:
      return {0, std::string(config.begin(), config.end()), 0};
    case 230: {
      const auto t = now();
      char a[40];
      std::snprintf(a, sizeof a, "T%02u%02u%02u%02u%02u%02u", t.day, t.month, t.year % 100, t.hour,
                    t.minute, t.second);
      return {0, a, 0};
    }
    case 231: {
      std::string a = "%";
      for (std::size_t i = 0; i < 16; ++i) {
        // A slot without a rate is sent as slashes, which keeps sixteen entries of five characters
        // after the percent sign.
        const unsigned r = i < options.rates.size() ? options.rates[i] : 0;
        a += r != 0 ? "T" + Zeros(r, 4) : std::string("T////");
      }
      return {0, a, 0};
    }
    case 236:
      return {0,
              "V" + options.serial.substr(0, 8) + options.version.substr(0, 4) +
                  Zeros(options.ecfNumber, 4) + "000000",
              0};
    case 239:
      return {0, couponAnswer(), 0};
    case 240:
      return {0, totalsAnswer(), 0};
    case 244:
      return {0, countersAnswer(), 0};
    case 241: {
      if (doc != Doc::kCoupon) return fail(kErrNoDocument);
      if (totalled) return fail(kErrCloseSequence);
      if (data.size() != 13 || data[0] != '1') return fail(kErrSyntax);
      const std::int64_t discount = Number(data.substr(1));
      if (discount < 0) return fail(kErrNotNumeric);
      // A discount may equal the subtotal, leaving nothing to pay, but may not exceed it.
      if (discount > subtotal()) return fail(24);
      couponDiscount = discount;
      totalled = true;
      note("TOTALIZA " + std::to_string(subtotal() - discount));
      return {0, {}, 50};
    }
    case 242:
      return payment(data);
    case 243:
      return endCoupon(data);
    default:
      return fail(kErrSyntax);
  }
}

}  // namespace kx::testing::daruma
