// Inside the Daruma simulator: the printer (day, coupon, registers,
// journal) and the FS-345 protocol that carries its commands.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/testing/daruma_simulator.h"
#include "kx/testing/virtual_clock.h"
#include "sim_core.h"

namespace kx::testing::daruma {

// Printer error numbers the simulator answers with.
enum : int {
  // Zero is left out because Outcome uses it for success.
  kErrDocumentOpen = 10,
  kErrNoDocument = 11,
  kErrNothingToCancel = 12,
  kErrNotNumeric = 13,
  kErrItemNotFound = 15,
  kErrSyntax = 16,
  kErrNoRate = 18,
  kErrReducedToday = 22,
  kErrReductionDue = 23,
  kErrBadPayment = 38,
  kErrCloseSequence = 39,
  kErrInFiscalDay = 40,
  kErrNoLinkedReceipt = 43,
  kErrPaper = 50,
  kErrPowerLoss = 61,
};

// What run hands back for one command. A refusal made by fail carries only the error number, with
// an empty answer and no busy time.
struct Outcome {
  int error = 0;       // 0: done
  std::string answer;  // the data of the answer
  std::uint32_t busyMs = 0;
};

// A cancelled item stays in the vector with its flag set, so the item numbers, which command 205
// counts from 1, do not shift.
struct Item {
  std::int64_t total = 0;
  int slot = -1;  // 0-15 the tax slots, 16 F, 17 I, 18 N
  bool cancelled = false;
};

struct Printer {
  explicit Printer(const Options& o);

  Outcome run(std::uint8_t command, const std::vector<std::uint8_t>& data);
  void powerLost();

  struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
  };
  Date today() const;
  kx::platform::CalendarTime now() const;

  Options options;
  // Added to the clock's date by now(), and so seen by today(), the day checks and the dates in
  // the answers.
  int dateOffsetDays = 0;
  bool paperOut = false;
  bool drawerOpen = false;

  bool dayOpen = false;
  Date dayDate;
  // Empty until the first reduction. While the day is closed, a value equal to today blocks
  // coupons, X readings and a second reduction.
  std::optional<Date> reducedOn;
  std::uint32_t coo = 0;
  // The number the day's first document takes: coo + 1 at opening, because coo holds the last
  // number given out.
  std::uint32_t firstCoo = 0;
  std::uint32_t crz = 0;
  // In cents. It rises in endCoupon and not with each item, so cancelling an open coupon leaves it
  // alone.
  std::int64_t gt = 0;
  std::int64_t dayStartGt = 0;
  std::int64_t cancellations = 0;
  std::int64_t discounts = 0;
  std::int64_t slotTotals[19] = {};
  std::string operatorLine;
  std::array<char, 50> config{};

  // The document.
  Doc doc = Doc::kNone;
  std::vector<Item> items;
  // Splits a coupon in two: items are sold before command 241 sets it, payments and the coupon's
  // end come after.
  bool totalled = false;
  std::int64_t couponDiscount = 0;
  std::int64_t paid = 0;
  // True while the finished coupon can still be cancelled or take a linked receipt; the two fields
  // below describe that coupon.
  bool lastWasCoupon = false;
  std::int64_t lastCouponTotal = 0;
  std::uint32_t lastCouponCoo = 0;

  std::vector<std::string> printed;
  std::vector<std::string> journal;

  std::int64_t subtotal() const;

 private:
  Outcome fail(int error) const { return Outcome{error, {}, 0}; }
  std::optional<int> fiscalDayCheck();
  void openDayIfNeeded();
  void note(std::string entry) { journal.push_back(std::move(entry)); }
  std::string couponAnswer() const;
  std::string totalsAnswer() const;
  std::string countersAnswer() const;
  Outcome sellItem(const std::string& data);
  Outcome payment(const std::string& data);
  Outcome endCoupon(const std::string& data);
  Outcome reduction(const std::string& data);
};

struct Simulator::Impl {
  Impl(SerialLink& l, Options o);

  SerialLink& link;
  Printer printer;
  sim::Later later;

  struct Armed {
    Fault fault;
    unsigned seen = 0;
    unsigned left = 0;
    bool firing = false;
  };
  std::vector<Armed> faults;
  std::vector<Request> requests;

  // The request being read.
  std::vector<std::uint8_t> rx;
  std::uint32_t lastByte = 0;
  std::uint32_t busyUntil = 0;
  bool busyForever = false;
  sim::Outage dead;
  sim::Outage deaf;

  void onByte(std::uint8_t byte);
  // 0: more bytes needed; otherwise the request's full size.
  std::size_t requestComplete() const;
  void onRequest();
  void answer(const std::string& data, std::uint32_t delayMs, bool gap, bool junk);
  Armed* fault(FaultKind kind, int command);
  std::string statusDigits() const;

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

using sim::NowTick;

}  // namespace kx::testing::daruma
