// The Bematech simulator's older command set (MP-20/40 FI II): the commands
// whose parameters or answers differ from the newer models'.
#include <algorithm>
#include <cstdlib>

#include "bematech_sim_impl.h"

namespace kx::testing::bematech {
namespace {

bool Digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int64_t Num(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Fixed(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Overwrites as many bytes as it is given, so the block keeps its length as long as the field fits
// inside it.
void Put(std::string& block, std::size_t at, const std::string& bytes) {
  block.replace(at, bytes.size(), bytes);
}

}  // namespace

// Fills a zeroed block of 308 bytes at fixed offsets; what isn't written stays zero. The rates
// take bytes 24 to 55 and their totals 56 to 167, so the second rate is at 26 and its total at 63.
Result Machine::dayTotals() const {
  std::string block(308, '\0');
  Put(block, 1, Bcd(gt, 9));
  Put(block, 10, Bcd(static_cast<std::uint64_t>(dayCancelled), 7));
  Put(block, 17, Bcd(static_cast<std::uint64_t>(dayDiscounts), 7));
  for (std::size_t i = 0; i < 16; ++i) {
    Put(block, 24 + 2 * i, Bcd(i < rates.size() ? rates[i] : 0, 2));
    Put(block, 56 + 7 * i, Bcd(static_cast<std::uint64_t>(dayRate[i]), 7));
  }
  Put(block, 284, Bcd(coo, 3));
  Put(block, 291, Bcd(movementDay, 1) + Bcd(movementMonth, 1) + Bcd(movementYear % 100u, 1));
  return {0, block};
}

// Answers the commands that differ. An empty optional hands the request back to run(), while a
// Result, even an error, is final.
std::optional<Result> Machine::runOlder(unsigned command, const std::string& p) {
  switch (command) {
    case 7:
      if (p.size() != 4 || !Digits(p)) return fail(kErrParamType);
      if (rates.size() >= 16) return fail(5);
      rates.push_back(static_cast<unsigned>(Num(p)));
      note("ALIQUOTA " + p);
      return Result{};
    case 9: {
      if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
      if (closing) return fail(kErrSubtotalled);
      // code 13, description 29, tax 2, quantity 7, price 8, discount 8 or 4.
      if (p.size() != 59 + 8 && p.size() != 59 + 4) return fail(kErrParamCount);
      const std::string code = p.substr(0, 13), tax = p.substr(42, 2), quantity = p.substr(44, 7),
                        price = p.substr(51, 8), discount = p.substr(59);
      if (!Digits(code) || !Digits(quantity) || !Digits(price) || !Digits(discount)) {
        return fail(kErrParamType);
      }
      if (tax != "FF" && tax != "II" && tax != "NN") {
        if (!Digits(tax)) return fail(kErrNoRate);
        const auto index = Num(tax);
        if (index < 1 || static_cast<std::size_t>(index) > rates.size()) return fail(kErrNoRate);
      }
      // The price has two decimals here, not three as in sellItem, so dividing by 1000 gives
      // cents: 250 times a quantity of 1500 makes 375.
      const std::int64_t gross = Num(price) * Num(quantity) / 1000;
      const std::int64_t off = Num(discount);
      if (Num(price) == 0 || Num(quantity) == 0) return fail(85);
      if (off > gross) return fail(119);
      items.push_back({gross - off, false, tax});
      dayDiscounts += off;
      note("ITEM " + std::to_string(items.size()) + " " + tax + " " + std::to_string(gross - off));
      printed.push_back(Trimmed(p.substr(13, 29)));
      return Result{};
    }
    case 10:
      // A discount of the whole subtotal: the coupon is cancelled with it.
      if (doc != Doc::kCoupon) return fail(kErrCouponClosed);
      if (p.size() != 19 || p.substr(0, 4) != "0000" || p[18] != 'D' || !Digits(p.substr(4, 14))) {
        return fail(kErrParamType);
      }
      // Added up before cancelCoupon() empties the list; items cancelled earlier were counted when
      // that happened.
      for (const Item& i : items) {
        if (!i.cancelled) dayCancelled += i.total;
      }
      return cancelCoupon();
    case 13:
    case 31:
      // The shared commands; the day's cancelled amount is kept here.
      {
        std::int64_t before = 0;
        for (const Item& i : items) before += i.cancelled ? 0 : i.total;
        // Turned off for the inner call, as run() would otherwise come straight back to this case
        // without end. It must be set again afterwards, or the machine would go on as a newer
        // model.
        options.dialect.olderSet = false;
        Result r = run(command, p);
        options.dialect.olderSet = true;
        std::int64_t after = 0;
        for (const Item& i : items) after += i.cancelled ? 0 : i.total;
        // The difference is the value of the item just cancelled, and zero if the command was
        // refused, so the result needs no test.
        dayCancelled += before - after;
        return r;
      }
    case 25: {
      // The same command number carries two requests, told apart by length: 16 goes to the shared
      // cash movement, 32 is a payment voucher.
      if (p.size() == 16) return std::nullopt;  // "SU" / "SA"
      if (doc != Doc::kNone) return fail(doc == Doc::kCoupon ? kErrCouponOpen : kErrNonFiscalOpen);
      if (p.size() != 32 || !Digits(p.substr(0, 16))) return fail(kErrParamType);
      const std::string name = Trimmed(p.substr(16));
      // The name must match exactly, capitals included, unlike in command 66.
      const auto found = std::find(options.payments.begin(), options.payments.end(), name);
      if (found == options.payments.end()) return fail(kErrNoPayment);
      ++coo;
      movement();
      canCancelLast = false;
      linkedAllowed = true;
      // Stands in for a coupon's payments, counted from 1, so that command 66 can open a linked
      // receipt on this voucher.
      lastCouponPayments = {static_cast<unsigned>(found - options.payments.begin() + 1)};
      note("COMPROVANTE " + p.substr(0, 2) + " " + std::to_string(Num(p.substr(2, 14))));
      return Result{0, {}, 100};
    }
    case 34: {
      // Copied first, because a successful endCoupon() empties items and the totals by rate are
      // worked out from them.
      std::vector<Item> sold = items;
      Result r = endCoupon(p);
      if (r.error == 0) {
        for (const Item& i : sold) {
          // The letter codes have no rate of their own, so those items enter no rate total.
          if (i.cancelled || !Digits(i.tax)) continue;
          const auto index = static_cast<std::size_t>(Num(i.tax));
          if (index >= 1 && index <= 16) dayRate[index - 1] += i.total;
        }
      }
      return r;
    }
    case 35:
      if (p.size() != 1) return fail(kErrParamCount);
      // Variables 0 and 1 are binary here; the characters '0' and '1' pass on to the shared name
      // lists.
      if (p[0] == 0) return Result{0, Fixed(options.serial, 15)};
      // Two bytes hold four digits, so the remainder keeps the last four of the version.
      if (p[0] == 1) return Result{0, Bcd(options.version % 10000u, 2)};
      return std::nullopt;
    case 39:
    case 70:
      return Result{};
    case 62:
      if (p == "7") return dayTotals();
      return std::nullopt;
    case 73: {
      if (doc != Doc::kNone) return fail(kErrCouponOpen);
      if (p.size() != 80) return fail(kErrParamCount);
      // The first form is fixed, so the five names sent become forms 2 to 6. A blank name is
      // stored empty and keeps its place, which leaves the later numbers unchanged.
      options.payments = {"DINHEIRO"};
      for (std::size_t i = 0; i < 5; ++i) options.payments.push_back(Trimmed(p.substr(16 * i, 16)));
      note("FORMAS");
      return Result{};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace kx::testing::bematech
