// Inside the POS-4000 simulator: the link (receiver, replies, repeats,
// faults, queue) and the printer (day, documents, registers, records).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/platform/serial.h"
#include "kx/testing/pos4000_simulator.h"
#include "kx/testing/virtual_clock.h"
#include "sim_core.h"

namespace kx::testing::pos4000 {

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kWack = 0x14;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;

// Printer error codes the simulator answers with.
enum : std::uint8_t {
  kErrInvalidCommand = 1,
  kErrDataSize = 2,
  kErrBadDevice = 5,
  kErrNotAfterReduction = 6,
  kErrBadAscii = 7,
  kErrDaylightInvalid = 12,
  kErrBadDate = 13,
  kErrDateAfterLast = 15,
  kErrDaylightAlready = 16,
  kErrDaylightHour = 17,
  kErrBadRegister = 22,
  kErrBadRegisterName = 23,
  kErrRegisterDefined = 25,
  kErrRateRepeated = 26,
  kErrReleaseDate = 34,
  kErrPaperEnd = 35,
  kErrBadSpacing = 37,
  kErrNoNul = 39,
  kErrBadPrint = 40,
  kErrTotalWord = 43,
  kErrNoDocument = 44,
  kErrInsideCoupon = 50,
  kErrOutsideCoupon = 51,
  kErrReductionDue = 52,
  kErrReducedToday = 53,
  kErrNotTotalled = 54,
  kErrTotalled = 55,
  kErrLineTooLong = 60,
  kErrBadDigit = 65,
  kErrZeroValue = 69,
  kErrZeroSubtotal = 74,
  kErrDiscount100 = 76,
  kErrCancelCoupon = 79,
  kErrReducedDay = 82,
  kErrNotAllLines = 85,
  kErrCommunication = 88,
  kErrBadItem = 93,
  kErrItemCancelled = 95,
  kErrBadDiscount = 96,
  kErrItemTableFull = 98,
  kErrAfterSubtotal = 101,
  kErrLineFeed = 100,
  kErrPaidLess = 133,
  kErrNoChangeYet = 137,
  kErrBadNonFiscalRegister = 140,
  kErrNoPaymentRegister = 141,
  kErrBadLinkedReceipt = 143,
  kErrOpeningReading = 147,
  kErrPowerLoss = 234,
};

inline constexpr std::uint8_t kPowerWithInit = 21;

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const Date&) const = default;
};

struct Item {
  std::int64_t total = 0;  // cents
  std::int64_t discount = 0;
  bool cancelled = false;
  std::uint8_t reg = 0;
  std::int64_t net() const { return total - discount; }
};

// A fiscal coupon or a non-fiscal coupon while it runs.
struct Sale {
  enum class Phase { kSelling, kTotalled, kPaying, kPaid, kFooter };
  bool fiscal = true;
  Phase phase = Phase::kSelling;
  std::vector<Item> items;                                     // fiscal
  std::vector<std::pair<std::uint8_t, std::int64_t>> amounts;  // non-fiscal
  std::int64_t subtotalDiscount = 0;
  bool subtotalOperated = false;
  std::int64_t paid = 0;

  std::int64_t subtotal() const;
  std::int64_t total() const { return subtotal() - subtotalDiscount; }
};

enum class Doc {
  kNone,
  kCoupon,
  kNonFiscal,
  kLinkedReceipt,
  kReadingX,
  kReduction,
  kMemoryReading,
  kIdentification,
};

// The last document that ended, for cancellations and linked receipts.
enum class LastDoc { kNone, kFiscalCoupon, kNonFiscalCoupon, kOther };

struct Key {
  std::uint8_t sequence = 0;
  std::uint8_t command = 0;
  std::uint16_t counter = 0;
  bool operator==(const Key&) const = default;
};

struct ArmedFault {
  Fault fault;
  bool fired = false;
  Key key;  // the block it struck
  unsigned left = 0;
};

class Parser;

struct Simulator::Impl {
  Impl(SerialLink& p, Options o);

  SerialLink& port;
  Options options;
  sim::Later later;

  // ---- the link ----
  enum class Rx { kIdle, kSequence, kCommand, kLength, kData, kCheck };
  Rx rx = Rx::kIdle;
  std::uint8_t rxSequence = 0, rxCommand = 0, rxLength = 0;
  std::vector<std::uint8_t> rxData;
  std::uint32_t lastByteTick = 0;
  std::vector<std::uint8_t> answerFrame;  // the last answer, for a NAK
  bool answerPending = false;
  bool answerSpoilt = false;              // its copies go with a bad check too
  std::optional<Key> taken[2];            // last block taken, without and with counter
  std::map<std::uint8_t, Key> lastKeyOf;  // last block seen per command
  std::map<std::uint8_t, unsigned> newBlocks;
  unsigned anyNewBlocks = 0;
  std::vector<ArmedFault> faults;
  unsigned statusMissing = 0, statusCorrupt = 0, badAnswers = 0;
  bool dead = false;
  std::uint32_t deadUntil = 0;
  bool deaf = false;
  std::uint32_t deafUntil = 0;
  std::vector<ReceivedBlock> received;
  unsigned repeats = 0;

  // ---- the queue ----
  std::deque<std::uint32_t> queueEnds;
  bool stalled = false;

  // ---- the printer ----
  std::uint8_t power = 0, error = 0, errorCommand = 0;
  bool paperLow = false, paperOut = false, docInserted = false, drawer = false;
  bool unusedLock = false, daylight = false;
  std::uint8_t stationSelected = '2';
  int spacing = 0;
  bool open = false;
  Date fiscalDate;   // the day opened (or last reduced)
  Date reducedDate;  // while closed: the day the last reduction closed
  Date openingDate;
  Doc doc = Doc::kNone;
  std::optional<Sale> sale;
  LastDoc lastDoc = LastDoc::kNone;
  std::int64_t lastCouponTotal = 0;
  std::vector<Item> lastCouponItems;
  std::vector<unsigned> rates;
  std::map<unsigned, std::string> names;  // non-fiscal registers 40-59
  std::map<std::string, std::int64_t> values;
  struct Reduction {
    std::int64_t crz;
    Date date;
    std::int64_t grandTotal;
  };
  std::vector<Reduction> memory;

  std::vector<std::string> printed;
  std::vector<RegisterChange> changes;
  std::vector<RunCommand> run;

  // link (pos4000_sim_link.cpp)
  void onByte(std::uint8_t byte);
  void onBlock(std::uint8_t check);
  void reply(std::uint8_t byte, ReceivedBlock& record);
  void sendAnswer(std::uint8_t sequence, std::uint8_t command,
                  const std::vector<std::uint8_t>& data, bool corrupt);
  void resendAnswer();
  ArmedFault* faultFor(const Key& key, bool isNew);
  void takeBlock(const Key& key, bool counter, const std::vector<std::uint8_t>& payload,
                 ReceivedBlock& record, ArmedFault* fault);
  void powerBack();
  void babble(std::uint32_t ms);
  void dropLines(std::uint32_t ms);

  // queue
  void drainQueue();
  bool queueFull();
  void enqueue(std::uint32_t ms);
  std::uint8_t queueState();

  // printer (pos4000_sim_*.cpp)
  static bool carriesCounter(std::uint8_t command);
  static bool isQuery(std::uint8_t command, std::size_t payloadSize);
  static std::uint32_t printMs(std::uint8_t command);
  std::optional<std::vector<std::uint8_t>> answer(std::uint8_t command,
                                                  const std::vector<std::uint8_t>& payload,
                                                  std::uint8_t* refusal);
  std::uint8_t execute(std::uint8_t command, const std::vector<std::uint8_t>& payload,
                       bool lineError100, bool printedAnyway);
  std::uint8_t executeFiscal(std::uint8_t command, Parser& in);
  std::uint8_t executeNonFiscal(std::uint8_t command, Parser& in);
  std::uint8_t executeReport(std::uint8_t command, Parser& in);
  std::uint8_t executeDevice(std::uint8_t command, Parser& in);

  // day and documents
  Date today() const;
  int hourNow() const;
  bool postReduction() const;
  bool reductionDue() const;
  std::uint8_t canSell() const;
  std::uint8_t docStateByte() const;
  void openDocument(Doc kind);
  void endDocument(LastDoc kind);
  void print(std::string line);
  std::int64_t get(const std::string& name) const;
  void set(const std::string& name, std::int64_t value);
  void add(const std::string& name, std::int64_t delta) { set(name, get(name) + delta); }
  std::uint8_t refuseText(std::string_view text) const;

  // Last, so that no byte reaches a half-built or half-gone simulator.
  sim::WireHook wire{port, [this](std::uint8_t byte) { onByte(byte); }};
};

// Reads a command's data field by field.
class Parser {
 public:
  explicit Parser(const std::vector<std::uint8_t>& data) : data_(data) {}
  bool atEnd() const { return pos_ >= data_.size(); }
  std::size_t left() const { return data_.size() - pos_; }
  std::optional<std::uint8_t> byte();
  std::optional<std::uint16_t> word();
  // Up to a NUL (consumed) or the end of the data.
  std::string text();
  // Exactly n bytes.
  std::optional<std::string> fixed(std::size_t n);
  bool sawNul() const { return sawNul_; }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_ = 0;
  bool sawNul_ = false;
};

// "1234,56" with exactly `decimals` decimals, in units of 10^-decimals.
std::optional<std::int64_t> parseAmount(std::string_view text, int decimals);
std::string formatCents(std::int64_t cents);
std::string dateText(const Date& d);  // DDMMYYYY
std::optional<Date> parseDate(std::string_view ddmmyyyy);

}  // namespace kx::testing::pos4000
