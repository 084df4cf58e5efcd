// Inside the Epson FB simulator: the printer's fiscal day driven by the FB
// commands, and the frames that carry them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/epson_fb_simulator.h"
#include "sim_core.h"

namespace kx::testing::epson {

static_assert(kAnyCommand == sim::kAnyCommand);

// Return codes the simulator answers with.
enum : std::uint16_t {
  kRcBadState = 0x0101,
  kRcBadCommand = 0x0202,
  kRcMissingFields = 0x0204,
  kRcBadField = 0x0205,
  kRcPaper = 0x0304,
  kRcMethodsFull = 0x050C,
  kRcNoRate = 0x0521,
  kRcDayClosed = 0x0801,
  kRcDayOpen = 0x0802,
  kRcReductionDue = 0x0804,
  kRcNoPayment = 0x090C,
  kRcPaidInFull = 0x0910,
  kRcAfterDiscount = 0x0A01,
  kRcNoItem = 0x0A0E,
  kRcNotPaid = 0x0A12,
  kRcNonFiscal = 0x0E01,
};

enum class Doc { kNone = 0, kCoupon = 1, kReport = 2, kReceipt = 3, kLinked = 4 };

struct Outcome {
  std::uint16_t code = 0;
  std::vector<std::string> fields;
  std::uint32_t busyMs = 0;
};

struct SaleItem {
  std::int64_t cents = 0;
  int slot = -1;  // tax table entry; 20 F, 21 I, 22 N
  bool cancelled = false;
};

struct Machine {
  explicit Machine(const Options& o);

  Outcome run(unsigned command, unsigned extension, const std::vector<std::string>& fields);
  std::uint16_t printerStatus() const;
  std::uint16_t fiscalStatus() const;

  Options options;
  bool paperOut = false;
  bool drawerOpen = false;
  bool intervention = false;
  bool printerError = false;
  bool daylight = false;
  int daysOpen = 0;

  bool dayOpen = false;
  std::uint32_t coo = 0;
  std::uint32_t firstCoo = 0;
  std::uint32_t crz = 0;
  std::int64_t gt = 0;
  std::int64_t cancellations = 0;
  std::int64_t discounts = 0;
  std::array<std::int64_t, 23> slotTotals{};
  struct Rate {
    std::string code;
    unsigned rate = 0;
  };
  std::vector<Rate> rates;
  std::array<PaymentMethod, 19> methods;

  Doc doc = Doc::kNone;
  std::vector<SaleItem> items;
  std::uint32_t lastItem = 0;
  std::int64_t couponDiscount = 0;
  bool discounted = false;
  std::int64_t paid = 0;
  std::int64_t receiptAmount = 0;
  // The last coupon closed, for a linked receipt.
  std::uint32_t lastCouponCoo = 0;
  std::vector<std::pair<unsigned, std::int64_t>> lastPayments;
  bool linkedDone = false;

  std::vector<std::string> journal;
  std::vector<std::string> printed;

  std::int64_t subtotal() const;

 private:
  void note(std::string entry) { journal.push_back(std::move(entry)); }
  Outcome sell(const std::vector<std::string>& f);
  Outcome pay(const std::vector<std::string>& f);
  Outcome closeCoupon();
  Outcome cancel(unsigned extension, const std::vector<std::string>& f);
  Outcome reduction();
  Outcome nonFiscal(unsigned command, unsigned extension, const std::vector<std::string>& f);
  std::vector<std::string> totals() const;
  std::vector<std::string> taxTable() const;
  int slotOf(const std::string& code) const;
};

struct Simulator::Impl {
  Impl(SerialLink& l, Options o);

  SerialLink& link;
  Machine machine;
  sim::Later later;

  using Armed = sim::ArmedFaults<Fault>::Armed;
  sim::ArmedFaults<Fault> faults;
  std::vector<Request> requests;

  Bytes rx;
  bool escaped = false;
  int checkDigits = -1;  // -1: before ETX
  std::uint32_t lastByte = 0;
  sim::Outage dead;
  Bytes lastFrame;
  Bytes lastReply;
  unsigned badChecksLeft = 0;

  void onByte(std::uint8_t byte);
  void onFrame();
  Armed* fault(FaultKind kind) { return faults.firing(kind); }
  void sendReply(const Bytes& reply, std::uint32_t delayMs);

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

// A whole reply frame: STX, the body stuffed, ETX and the sum.
Bytes ReplyFrame(std::uint8_t sequence, std::uint16_t printerStatus, std::uint16_t fiscalStatus,
                 std::uint16_t code, const std::vector<std::string>& fields);
Bytes FrameOf(const Bytes& body);
using sim::NowTick;

}  // namespace kx::testing::epson
