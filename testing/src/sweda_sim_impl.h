// Inside the Sweda simulator: the fiscal day (Machine) and the frames that
// carry its commands.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/file.h"
#include "kx/testing/sweda_simulator.h"
#include "sim_core.h"

namespace kx::testing::sweda {

static_assert(kAnyCommand == sim::kAnyCommand);

// Printer codes the simulator answers with.
enum : int {
  kCodeSyntax = 23,
  kCodeUnknown = 29,
  kCodeDocumentOpen = 40,
  kCodeNoDocument = 41,
  kCodeNoItem = 45,
  kCodeNoRate = 50,
  kCodeBadMethod = 51,
  kCodeNotPaid = 55,
  kCodeReductionDue = 60,
  kCodeDayClosed = 70,
  kCodeNoTitle = 47,
  kCodePaper = 125,
};

enum class Doc { kNone, kCoupon, kReport, kReceipt };

struct Item {
  std::int64_t total = 0;
  bool cancelled = false;
};

// What a command did: its code (0 done), the data of a command 34 read and
// how long the printer works before it answers.
struct Result {
  int code = 0;
  std::string data;
  std::uint32_t busyMs = 0;
};

struct Machine {
  explicit Machine(const Options& o);

  Result run(unsigned command, const std::string& params);
  void powerLost();
  // Header bytes 8 to 14.
  std::string stateBytes() const;

  Options options;
  bool paperOut = false;
  bool drawerOpen = false;
  bool intervention = false;
  bool hardwareError = false;
  bool daylight = false;
  std::uint32_t chequeUntil = 0;

  bool dayOpen = false;
  kx::platform::CalendarTime dayStart{};
  kx::platform::CalendarTime lastReduction{};
  kx::platform::CalendarTime restart{};
  kx::platform::CalendarTime lastDocument{};
  std::uint32_t coo = 0;
  std::uint32_t crz = 0;
  std::int64_t gt = 0;
  std::int64_t dayStartGt = 0;
  std::int64_t discounts = 0;
  std::int64_t cancellations = 0;
  std::int64_t rateTotals[15] = {};
  std::int64_t substitution = 0;
  std::int64_t exempt = 0;
  std::int64_t notTaxed = 0;
  std::vector<unsigned> rates;

  Doc doc = Doc::kNone;
  std::vector<Item> items;
  std::vector<int> itemSlots;  // 0-14 rates, 15 F, 16 I, 17 N
  bool paying = false;
  std::int64_t couponDiscount = 0;
  std::int64_t paid = 0;
  std::int64_t receiptTotal = 0;
  bool lastWasCoupon = false;

  std::vector<std::string> printed;
  std::vector<std::string> journal;

  std::int64_t subtotal() const;

 private:
  Result read(const std::string& selector) const;
  Result openDocument(Doc kind);
  void openDay();
  Result sell(const std::vector<std::string>& p);
  Result close(const std::string& message);
  Result cancelCoupon();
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
  bool expectSum = false;
  std::uint32_t lastByte = 0;
  sim::Outage dead;
  std::uint32_t busyUntil = 0;
  Bytes lastFrame;
  Bytes lastReply;
  // Repeats and ENQs whose reply is lost too (kReplyLost with `times`).
  unsigned lostReplies = 0;

  void onByte(std::uint8_t byte);
  void onFrame();
  Armed* fault(FaultKind kind) { return faults.firing(kind); }

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{link, [this](std::uint8_t byte) { onByte(byte); }};
};

using sim::NowTick;
// A reply frame: STX, the body with its runs compressed, ETX and the sum.
Bytes ReplyFrame(const std::string& body);
std::string ReplyBody(std::uint8_t sequence, unsigned command, char status, int code,
                      const std::string& state, const std::string& data = {});

}  // namespace kx::testing::sweda
