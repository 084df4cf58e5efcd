// Inside the Bematech simulator: the fiscal day run by the commands, and the
// frames that carry them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/platform/file.h"
#include "kx/testing/bematech_simulator.h"
#include "sim_core.h"

namespace kx::testing::bematech {

static_assert(kAnyCommand == sim::kAnyCommand);

// The printer's error numbers the simulator answers with.
enum : std::uint16_t {
  kErrUnknownCommand = 1,
  kErrParamCount = 3,
  kErrParamType = 4,
  kErrCouponOpen = 7,
  kErrCouponClosed = 8,
  kErrPaperOut = 11,
  kErrNoRate = 14,
  kErrNoItem = 17,
  kErrNoPayment = 20,
  kErrNotTotalled = 23,
  kErrNoNonFiscal = 30,
  kErrNonFiscalOpen = 33,
  kErrNoLinked = 28,
  kErrLockedByZ = 63,
  kErrItemGone = 115,
  kErrSubtotalled = 169,
  kErrNotSubtotalled = 171,
  kErrChequeNone = 194,
};

// What a command did: 0 done, else the error number; the answer's data.
struct Result {
  std::uint16_t error = 0;
  std::string data;
  std::uint32_t busyMs = 0;
};

struct Item {
  std::int64_t total = 0;
  bool cancelled = false;
  std::string tax;
};

enum class Doc { kNone, kCoupon, kReport, kLinked };

struct Machine {
  explicit Machine(const Options& o);

  Result run(unsigned command, const std::string& params);
  void powerLost();
  std::uint8_t st1() const;
  std::uint8_t flags() const;
  kx::platform::CalendarTime now() const;
  std::int64_t couponTotal() const;  // items, item discounts, the closing adjustment
  std::int64_t subtotalAnswer() const;

  Options options;
  int dateOffsetDays = 0;
  bool paperLow = false;
  bool paperOut = false;
  bool drawerOpen = false;
  bool intervention = false;
  bool chequeIn = false;
  bool chequePrinted = false;
  bool daylight = false;

  std::vector<unsigned> rates;
  std::vector<std::string> totalisers;
  std::uint32_t coo = 0;
  std::uint32_t crz = 0;
  std::uint64_t gt = 0;
  bool reducedToday = false;
  unsigned movementDay = 0, movementMonth = 0, movementYear = 0;
  unsigned lastZDay = 0, lastZMonth = 0, lastZYear = 0;

  Doc doc = Doc::kNone;
  std::vector<Item> items;
  bool closing = false;
  std::int64_t adjustment = 0;  // + surcharge, - discount
  std::int64_t paid = 0;
  std::vector<unsigned> paidWith;
  bool canCancelLast = false;
  bool linkedAllowed = false;
  std::vector<unsigned> lastCouponPayments;
  std::string lastCheque;

  std::vector<std::string> journal;
  std::vector<std::string> printed;

 private:
  Result fail(std::uint16_t e) const { return Result{e, {}, 0}; }
  void note(std::string entry) { journal.push_back(std::move(entry)); }
  void movement();
  Result variable(unsigned v) const;
  Result sellItem(const std::string& p);
  Result payment(const std::string& p);
  Result endCoupon(const std::string& p);
  Result cancelCoupon();
  Result reduction();
  Result cheque(const std::string& p);
  // The older command set's own commands; nothing for the shared ones.
  std::optional<Result> runOlder(unsigned command, const std::string& p);
  Result dayTotals() const;
  std::int64_t dayRate[16] = {};  // cents sold per rate since the reduction
  std::int64_t dayCancelled = 0;
  std::int64_t dayDiscounts = 0;
};

std::string Bcd(std::uint64_t value, std::size_t bytes);

struct Simulator::Impl {
  Impl(SerialLink& l, Options o);

  SerialLink& link;
  Machine machine;
  sim::Later later;

  using Armed = sim::ArmedFaults<Fault>::Armed;
  sim::ArmedFaults<Fault> faults;
  std::vector<Request> requests;

  Bytes rx;
  std::uint32_t lastByte = 0;
  sim::Outage dead;

  void onByte(std::uint8_t byte);
  void onFrame();
  Armed* fault(FaultKind kind) { return faults.firing(kind); }

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

using sim::NowTick;

}  // namespace kx::testing::bematech
