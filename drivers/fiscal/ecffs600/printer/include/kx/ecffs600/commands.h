// The FS-600's commands as the driver uses them: command numbers and
// time-outs, the clock and tax table from the registers, the print buffer
// of non-fiscal documents and the end of a document left open.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/ecffs600/link.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs600 {

// Fiscal operations ('F').
enum : std::uint8_t {
  kOpenCoupon = 200,
  kSellItem = 201,
  kCancelItem = 203,
  kTotalCoupon = 206,
  kPayment = 209,
  kEndCoupon = 210,
  kCancelCoupon = 211,
  kLinkedReceipt = 212,
  kReceiptLines = 213,
  kEndReceipt = 214,
  kWithdrawal = 227,
  kCancelNonFiscal = 229,
  kOpenReport = 230,
  kReportLines = 231,
  kEndReport = 232,
  kMemoryReading = 233,
  kReduction = 234,
  kReadingX = 235,
  kSupply = 236,
};
// Settings ('C').
enum : std::uint8_t {
  kDaylight = 200,
  kPaymentName = 203,
  kReceiptName = 205,
  kOperator = 209,
};

enum : std::uint32_t {
  kOpenCouponMs = 8000,
  kSellItemMs = 10000,
  kCancelItemMs = 5000,
  kTotalCouponMs = 15000,
  kPaymentMs = 10000,
  kEndCouponMs = 15000,
  kCancelMs = 10000,
  kLinkedReceiptMs = 10000,
  kLinesMs = 5000,
  kEndDocumentMs = 5000,
  kCashMs = 150000,
  kOpenReportMs = 10000,
  kMemoryReadingMs = 90000,
  kReductionMs = 420000,
  kReadingXMs = 45000,
  kSettingMs = 5000,
  kDaylightMs = 10000,
};

// Registers.
enum : unsigned {
  kRegGrandTotal = 1,
  kRegDayStartTotal = 2,
  kRegSlotTotal = 8,
  kRegDiscounts = 11,
  kRegTipo8 = 12,
  kRegCancellations = 13,
  kRegTipo24 = 23,
  kRegCrz = 25,
  kRegCoo = 26,
  kRegLastReductionCoo = 27,
  kRegDocumentTotal = 47,
  kRegTipo5 = 55,
  kRegOpenDocument = 56,
  kRegClock = 66,
  kRegSerial = 78,
  kRegKind = 79,
  kRegBrand = 80,
  kRegModel = 81,
  kRegVersion = 83,
  kRegVersionMinor = 86,
  kRegEcf = 107,
  kRegDaylight = 108,
  kRegTaxTable = 125,
  kRegSupported = 138,
};

// Register 56.
enum : long long {
  kDocNone = 0,
  kDocCoupon = 1,
  kDocNonFiscalReceipt = 2,
  kDocLinkedReceipt = 3,
  kDocReport = 4,
};

inline constexpr std::size_t kLineColumns = 48;
inline constexpr std::size_t kPendingMax = 95;
inline constexpr std::size_t kPrintBufferSize = 600;

class Commands {
 public:
  explicit Commands(Link& link) : link_(link) {}

  // TERMINAL_* of the status, or nullopt when it cannot be read. The day
  // flag is cleared (and `dayClosed` called) when the printer reports the
  // day closed.
  std::optional<int> state(bool& terminalAberto, const std::function<void()>& dayClosed);
  bool readClock(REGTEMPO* out);
  bool readTaxRates();
  void unloadTaxRates() { ratesLoaded_ = false; }
  const std::array<std::uint32_t, 16>& rates() const { return rates_; }
  // Register 56, or nullopt.
  std::optional<long long> openDocument();
  // Ends a receipt or report left open; the unsent lines are dropped.
  bool closePending();

  // The print buffer.
  void setPrintCommand(std::uint8_t number) { printCommand_ = number; }
  std::uint8_t printCommand() const { return printCommand_; }
  bool printLine(const char* text, std::uint32_t flags);
  bool printAligned(const std::string& text, std::uint32_t flags);
  // Sends the buffer; on failure the lines stay for the next try.
  bool flush();
  void discard() {
    buffer_.clear();
    pending_.clear();
  }
  const std::string& buffered() const { return buffer_; }
  const std::string& pendingLine() const { return pending_; }

 private:
  Link& link_;
  bool ratesLoaded_ = false;
  std::array<std::uint32_t, 16> rates_{};
  std::string pending_;
  std::string buffer_;
  std::uint8_t printCommand_ = kReceiptLines;
};

}  // namespace kx::ecffs600
