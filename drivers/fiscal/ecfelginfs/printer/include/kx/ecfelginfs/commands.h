// The Mecaf commands as the driver uses them: the five status bytes, the
// numbered registers, the tax rates, the clock and the 40-column print line.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ecfelginfs/link.h"

namespace kx::ecfelginfs {

enum : unsigned {
  kCmdChequeAsk = 1,
  kCmdCheque = 2,
  kCmdRelease = 4,
  kCmdTotalise = 6,
  kCmdPayment = 7,
  kCmdEndCoupon = 8,
  kCmdOpenCoupon = 10,
  kCmdSellItem = 11,
  kCmdCancelItem = 12,
  kCmdCancelCoupon = 14,
  kCmdReadingX = 15,
  kCmdReduction = 16,
  kCmdMemoryReading = 17,
  kCmdLinkedReceipt = 20,
  kCmdEndNonFiscal = 21,
  kCmdDrawer = 24,
  kCmdPrintLine = 26,
  kCmdDaylight = 27,
  kCmdNamePayment = 29,
  kCmdRates = 30,
  kCmdStatus = 32,
  kCmdClock = 33,
  kCmdRegister = 34,
  kCmdProgramRate = 46,
};

// Time-outs in ms.
enum : std::uint32_t {
  kChequeAskMs = 40000,
  kChequeMs = 20000,
  kReleaseMs = 40000,
  kTotaliseMs = 15000,
  kTotaliseCancelMs = 5000,
  kPaymentMs = 10000,
  kEndCouponMs = 150000,
  kEndCouponShortMs = 10000,
  kOpenCouponMs = 8000,
  kSellItemMs = 10000,
  kCancelItemMs = 5000,
  kCancelCouponMs = 350000,
  kReadingMs = 45000,
  kMemoryReadingMs = 90000,
  kLinkedReceiptMs = 10000,
  kEndNonFiscalCleanupMs = 10000,
  kEndNonFiscalMs = 15000,
  kDrawerMs = 3000,
  kDaylightMs = 15000,
  kNamePaymentMs = 2000,
  kRatesMs = 5000,
  kStatusMs = 1000,
  kClockMs = 2000,
  kClockDialogMs = 5000,
  kRegisterMs = 2000,
  kProgramRateMs = 20000,
};

// Registers of command 34.
enum : unsigned {
  kRegExempt = 32,
  kRegNotTaxed = 33,
  kRegSubstitution = 34,
  kRegDiscounts = 36,
  kRegType8 = 37,
  kRegCancellations = 38,
  kRegGrandTotal = 39,
  kRegCoo = 41,
  kRegCrz = 42,
  kRegRestarts = 43,
  kRegFirmware = 47,
  kRegCashier = 48,
  kRegSerial = 49,
  kRegLastReduction = 83,
  kRegModel = 95,
  kRegSubtotal = 96,
};

inline constexpr std::size_t kLineColumns = 40;
inline constexpr std::size_t kPendingMax = 49;
inline constexpr std::size_t kRateSlots = 15;

class Commands {
 public:
  explicit Commands(Link& link) : link_(link) {}

  // Command 32: the five status bytes S0..S4.
  bool readStatus();
  const std::array<std::uint8_t, 5>& status() const { return status_; }
  bool bit(std::size_t byte, unsigned bit) const { return (status_[byte] >> bit & 1) != 0; }

  // Command 34 with "M%02u": the register's text, amount or number.
  std::optional<std::string> registerText(unsigned reg);
  std::optional<double> registerAmount(unsigned reg);
  std::optional<std::uint32_t> registerNumber(unsigned reg);

  // Command 30, held until dropped: hundredths of a percent of slots 0-14.
  const std::array<std::uint32_t, kRateSlots>* rates();
  void dropRates() { ratesHeld_ = false; }

  // Command 33: day, month, year, hour, minute, second.
  std::optional<std::array<int, 6>> clock(std::uint32_t timeoutMs = kClockMs);

  // The 40-column line: a text waits in the pending line until it is ended
  // (by `end`, or when it did not fit).
  enum class Align { kLeft, kCenter, kRight };
  void clearLine() { pending_.clear(); }
  const std::string& pendingLine() const { return pending_; }
  bool appendLine(std::string_view text, bool end, Align align = Align::kLeft);
  bool endLine(Align align = Align::kLeft);

 private:
  Link& link_;
  std::array<std::uint8_t, 5> status_{};
  std::array<std::uint32_t, kRateSlots> rates_{};
  bool ratesHeld_ = false;
  std::string pending_;
};

}  // namespace kx::ecfelginfs
