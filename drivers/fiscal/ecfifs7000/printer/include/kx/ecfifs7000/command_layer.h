// The commands built on the "ESC ." exchange: the full status and the state
// it gives the host, the register cache, the tax table, the non-fiscal names,
// the wait for a document's end, line printing and feeding.
#pragma once
#include <cstdint>
#include <string>

#include "kx/ecfifs7000/protocol.h"

namespace kx::ecfifs7000 {

// What the full status needs from the driver's day state.
class DayLink {
 public:
  virtual ~DayLink() = default;
  virtual bool terminalAberto() const = 0;
  // Sets TerminalAberto and writes the day state.
  virtual void setTerminalAberto(bool open) = 0;
  // A receipt of payment is in progress.
  virtual bool receiving() const = 0;
  // The first document number of the day (NOrdemInicial).
  virtual double firstDocument() const = 0;
};

struct Registers {
  std::string fiscalDate;
  double ecf = 0;
  double lastDocument = 0;
  double gt = 0;
  double initialGt = 0;
  double crz = 0;
  double tipo5 = 0;
  double cancellations = 0;
  double discounts = 0;
  double coo = 0;
  char model = 0;
  double subtotal = 0;
  double exempt = 0;
  double notTaxed = 0;
  double substitution = 0;
  double taxTotals[15] = {};  // codes '1' to '?'
  std::string serial;
};

struct TaxSlot {
  std::string code = "   ";
  unsigned percent = 0;  // x 100
};

class CommandLayer {
 public:
  static constexpr std::size_t kTaxSlots = 15;
  static constexpr std::size_t kLineLimit = 99;
  static constexpr std::size_t kPaperColumns = 48;
  static constexpr std::size_t kAlignColumns = 40;

  CommandLayer(Protocol& protocol, DayLink& day) : p_(protocol), day_(day) {}

  Protocol& protocol() { return p_; }

  // Command 28: the driver state (TERMINAL_* or -1/-4) and daylight saving.
  bool fullStatus();
  std::int32_t state() const { return state_; }
  int daylightSaving() const { return dst_; }

  bool readRegisters(bool onlyFirst);
  const Registers& registers() const { return regs_; }
  // The total of tax code `code` ('1' to '?', 'F', 'I', 'N'; others 0).
  double taxTotal(char code) const;

  bool readTaxRates();
  void unloadTaxRates() { ratesLoaded_ = false; }
  const TaxSlot& taxSlot(std::size_t i) const { return rates_[i]; }

  bool readReceiptNames(bool define);
  int receiptIndex() const { return receiptIndex_; }
  int paymentIndex() const { return paymentIndex_; }

  bool waitDocument(const char* name, const char* second = nullptr);
  // One look: the printer reports no document open and `name` (or
  // `second`) as the last one ended.
  bool documentEnded(const char* name, const char* second = nullptr);
  bool hasPendingLine() const { return !pending_.empty(); }
  void closePending(bool force);

  bool printLine(const char* text, std::uint32_t flags);
  bool printAligned(const char* text, std::uint32_t flags);
  void feedLines(unsigned n);
  bool waitPrinterReady();

 private:
  Protocol& p_;
  DayLink& day_;
  std::int32_t state_ = 0;
  int dst_ = 0;
  Registers regs_;
  TaxSlot rates_[kTaxSlots];
  bool ratesLoaded_ = false;
  int receiptIndex_ = 0;
  int paymentIndex_ = 0;
  std::string pending_;
};

}  // namespace kx::ecfifs7000
