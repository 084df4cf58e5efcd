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
  // The driver opened a coupon and has not closed or cancelled it
  // (printers that report the state by it).
  virtual bool couponOpen() const { return false; }
};

// Where a printer of the family keeps its fields: the full status, the
// register pages and the tax table pages. A driver picks its row.
struct RegisterPage {
  const char* data = nullptr;  // null: no such page
  std::size_t exemptAt = 0;    // 0: the page holds no exempt/not taxed/substitution/code 1
  std::size_t notTaxedAt = 0;
  std::size_t substitutionAt = 0;
  std::size_t firstTaxAt = 0;
  std::size_t serialAt = 0;      // 0: no serial number
  std::size_t taxCodesFrom = 0;  // index of the first of 7 codes at 10 + 15 i; 0: none
};
struct TaxPage {
  const char* data;
  std::size_t firstSlot;
  std::size_t count;
  std::size_t at;
};
struct Layout {
  std::size_t docState;
  std::size_t docName;
  std::size_t day;
  std::size_t subtotal;
  std::size_t dst;
  std::size_t date;           // DDMMYY, then the time HHMM
  std::size_t intervention;   // 0: never reported
  std::size_t reductionDone;  // 'S' a reduction ran today; 0: not reported
  std::size_t toPay;          // 0: not reported
  std::size_t cashier;        // the cashier number, 3 digits
  std::size_t errorFlag;      // '@' while an error text is shown
  std::size_t errorText;
  std::size_t errorLength;
  // The state is "selling" by the driver's open coupon and the last
  // document's name, not by the document state byte.
  bool sellingByCouponFlag;
  RegisterPage registerPages[3];
  TaxPage taxPages[3];
  std::size_t taxEntrySize;
  std::size_t taxPercentAt;  // within an entry
  bool taxCodeMarked;        // an entry is used only when it starts with 'T'
  std::uint32_t documentTryMs;
  // The register pages are asked in the patient form (else once).
  bool registersPatient;
};

// The Sweda IFS-7000/9000.
inline constexpr Layout kSwedaLayout{
    .docState = 9,
    .docName = 10,
    .day = 20,
    .subtotal = 21,
    .dst = 56,
    .date = 46,
    .intervention = 123,
    .reductionDone = 122,
    .toPay = 97,
    .cashier = 92,
    .errorFlag = 45,
    .errorText = 57,
    .errorLength = 35,
    .sellingByCouponFlag = false,
    .registerPages = {{"3", 21, 33, 45, 96, 12, 0},
                      {"4", 0, 0, 0, 0, 0, 1},
                      {"5", 0, 0, 0, 0, 0, 8}},
    .taxPages = {{"3", 0, 4, 48}, {"4", 4, 7, 7}, {"5", 11, 4, 7}},
    .taxEntrySize = 7,
    .taxPercentAt = 3,
    .taxCodeMarked = true,
    .documentTryMs = 5000,
    .registersPatient = true,
};
// The Quattro Easy APF.
inline constexpr Layout kQuattroLayout{
    .docState = 6,
    .docName = 7,
    .day = 17,
    .subtotal = 18,
    .dst = 53,
    .date = 43,
    .intervention = 0,
    .reductionDone = 0,
    .toPay = 0,
    .cashier = 94,
    .errorFlag = 42,
    .errorText = 54,
    .errorLength = 40,
    .sellingByCouponFlag = true,
    .registerPages = {{"2", 18, 30, 42, 97, 0, 0}, {"3", 0, 0, 0, 0, 0, 1}, {}},
    .taxPages = {{"3", 0, 4, 48}, {"4", 4, 7, 7}, {"5", 11, 4, 7}},
    .taxEntrySize = 16,
    .taxPercentAt = 8,
    .taxCodeMarked = false,
    .documentTryMs = 1000,
    .registersPatient = false,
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

  CommandLayer(Protocol& protocol, DayLink& day, const Layout& layout = kSwedaLayout)
      : p_(protocol), day_(day), layout_(layout) {}
  const Layout& layout() const { return layout_; }
  // The last document's name and state in the full status answer.
  std::string documentName() const { return p_.text(layout_.docName, 8); }
  char documentState() const { return p_.at(layout_.docState); }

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
  // One page of command 27, in this printer's form.
  bool registerPage(const char* page);
  Protocol& p_;
  DayLink& day_;
  const Layout& layout_;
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
