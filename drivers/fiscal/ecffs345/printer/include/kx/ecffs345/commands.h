// The FS-345's commands as the driver uses them: identification, clock,
// tax table, the coupon, totals and counters answers with their caches, the
// configuration block, the MFD probe and the 40-column print line.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kx/ecffs345/link.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs345 {

// Command codes.
enum : std::uint8_t {
  kCmdDrawer = 112,
  kCmdModel = 195,
  kCmdFirmware = 199,
  kCmdOpenCoupon = 200,
  kCmdCancelItem = 205,
  kCmdCancelCoupon = 206,
  kCmdReadingX = 207,
  kCmdReduction = 208,
  kCmdMemoryReading = 209,
  kCmdReadingXOpen = 211,
  kCmdEndDocument = 212,
  kCmdPrintLine = 213,
  kCmdOperator = 218,
  kCmdLinkedReceipt = 219,
  kCmdSellItem = 223,
  kCmdWriteConfig = 228,
  kCmdReadConfig = 229,
  kCmdClock = 230,
  kCmdTaxTable = 231,
  kCmdIdentify = 236,
  kCmdCoupon = 239,
  kCmdTotals = 240,
  kCmdCounters = 244,
  kCmdTotalCoupon = 241,
  kCmdPayment = 242,
  kCmdEndCoupon = 243,
};

// Time-outs of the commands, in ms.
enum : std::uint32_t {
  kReadMs = 2000,
  kRecordMs = 5000,
  kOpenCouponMs = 8000,
  kCancelItemMs = 5000,
  kCancelCouponMs = 10000,
  kReadingXMs = 45000,
  kReductionMs = 60000,
  kReductionMfdMs = 420000,
  kMemoryReadingMs = 90000,
  kEndDocumentMs = 15000,
  kPrintLineMs = 5000,
  kOperatorMs = 40000,
  kLinkedReceiptMs = 10000,
  kSellItemMs = 10000,
  kTotalCouponMs = 15000,
  kPaymentMs = 10000,
  kEndCouponMs = 15000,
};

inline constexpr std::size_t kLineColumns = 40;
inline constexpr std::size_t kPendingLineMax = 49;
inline constexpr std::size_t kConfigBlockSize = 50;
inline constexpr std::size_t kConfigWritten = 40;
inline constexpr std::size_t kDaylightByte = 5;

struct Identity {
  std::string serial;   // 8 characters
  std::string version;  // 4 characters
  std::uint16_t ecfNumber = 0;
};

// The answer of command 239.
struct CouponRecord {
  std::uint32_t documentNumber = 0;  // COO
  REGHORA time{};
  REGDATA date{};
  double subtotal = 0;  // once totalled: what is still to be paid
  double grandTotal = 0;
  bool open = false;      // bytes 2-5: a coupon is open
  bool totalled = false;  // byte 6
};

// The answer of command 240.
struct TotalsRecord {
  double initialGrandTotal = 0;
  double discounts = 0;
  double exempt = 0;        // 'I'
  double notTaxed = 0;      // 'N'
  double substitution = 0;  // 'F'
  double cancellations = 0;
  std::array<double, 16> slots{};  // 'A' to 'P'
  double register8 = 0;
};

// The answer of command 244.
struct CountersRecord {
  std::uint32_t firstDocument = 0;
  std::uint32_t currentDocument = 0;
  std::uint32_t reductions = 0;  // CRZ
};

// Driver states (TERMINAL_*).
enum : std::int32_t {
  kStateOpen = 0,
  kStateError = 1,
  kStateClosed = 3,
  kStateInDocument = 4,
  kStateIntervention = 5
};

class Commands {
 public:
  explicit Commands(Link& link) : link_(link) {}

  Link& link() { return link_; }

  // The driver state; std::nullopt when the status cannot be read.
  std::optional<std::int32_t> state(bool terminalAberto);
  bool identify();
  const Identity& identity() const { return identity_; }
  bool readText(std::uint8_t command, std::string* out, std::size_t size);
  bool readClock(REGTEMPO* out);
  bool readTaxRates();
  const std::array<std::uint32_t, 16>& taxRates() const { return rates_; }
  void unloadTaxRates() { ratesLoaded_ = false; }
  bool readCoupon();
  const CouponRecord& coupon() const { return coupon_; }
  bool readTotals();
  const TotalsRecord& totals() const { return totals_; }
  bool readCounters();
  const CountersRecord& counters() const { return counters_; }
  // Before every command that changes the fiscal memory.
  void dropCaches() {
    totalsLoaded_ = false;
    countersLoaded_ = false;
  }
  // Ends a report or non-fiscal document left open.
  void closePending();
  bool readConfig();
  bool writeConfig();
  std::array<char, kConfigBlockSize>& config() { return config_; }
  bool probeMfd();
  bool mfd() const { return mfd_; }

  // The line being built; `skip` (receipts off, or the day closed) prints
  // nothing and answers true.
  bool printLine(const char* text, std::uint32_t flags, bool skip);
  void feedLines(int count, bool skip);
  void discardPendingLine() { pending_.clear(); }
  const std::string& pendingLine() const { return pending_; }

 private:
  bool sendLine(std::string line);

  Link& link_;
  Identity identity_;
  std::array<std::uint32_t, 16> rates_{};
  bool ratesLoaded_ = false;
  CouponRecord coupon_;
  TotalsRecord totals_;
  bool totalsLoaded_ = false;
  CountersRecord counters_;
  bool countersLoaded_ = false;
  std::array<char, kConfigBlockSize> config_{};
  bool mfd_ = false;
  std::string pending_;
};

// The digits of `text` from `offset`, `count` of them, as a number; 0 where
// the answer is shorter.
std::uint64_t Digits(const Bytes& text, std::size_t offset, std::size_t count);

}  // namespace kx::ecffs345
