// A POS-4000 fiscal printer on a serial link (an in-process fake port or a
// pseudo-terminal): its block protocol
// (check, ACK/NAK/CAN/WACK, EOT, answers re-sent on NAK, repeats recognised
// by sequence and counter), a command queue that drains in virtual time,
// the status and every record a driver reads, and a fiscal day run by a
// state machine that answers with the printer's error codes. It keeps a
// journal of printed lines, register changes and commands run, and injects
// faults per command and occurrence.
//
// A VirtualClock must be installed while it runs; its wall clock is the
// printer's clock.
//
// How it behaves where a real printer's behaviour is not written down:
// - An answer carries the sequence and command bytes of its block.
// - Bad data or a command out of its state is refused at once: NAK, with
//   the error in the status. A printing fault (error 100) comes after the ACK.
// - Status bytes 3 and 4: the document state; paper (1 near end, 2 out).
// - Document states (command 6): 2, 14, 15, 16 the fiscal coupon selling,
//   totalled, paying, paid; 3 the identification document (command 155),
//   ended by 156 or by command 3 with the lines byte; 4 reading X; 5
//   reduction Z; 6 fiscal memory reading; 7 non-fiscal coupon; 8 a linked
//   receipt.
// - Command 8 cancels the last fiscal coupon while it is the last document
//   that ended; with nothing to cancel it does nothing (or refuses with 79,
//   see Options). Sent before a management report right after a coupon, it
//   cancels that coupon.
// - Values (133, 135, 136, 138) are 14 digits: amounts in cents, counters
//   as they are. 133: 0 gross sales of the day, 1 grand total, 2 non-fiscal
//   counter, 3 COO, 4 CRZ, 7 cancellations, 8 discounts, 11-13 F, I, N, 16
//   non-fiscal amounts, 20-34 the rates' totals (a rate's register is 20 +
//   its index), 40-59 non-fiscal registers, 60-79 payments. 135: 1 grand
//   total and 3 COO at the day's opening; the grand total also at the
//   reduction, from which the next day's sales count.
// - The information record says "reduction done" while no day is open.
// - A lost power drops DSR and CTS; back on, the status shows 21 and error
//   234, and every command but 7 is refused until 7 clears them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::pos4000 {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kAckLost,         // the command runs, its ACK is not sent
  kStatusMissing,   // ACK; then `times` status answers are not sent
  kStatusCorrupt,   // ACK; then `times` status answers go with a bad check
  kNak,             // NAK with `error` in the status, `times` receipts (0: every one)
  kWack,            // WACK `times` receipts, then the block is taken
  kCan,             // CAN, the block is not run
  kBadAnswerCheck,  // a query's answer goes `times` times with a bad check
  kStaleAnswer,     // the previous answer comes again, after the driver purged
  kDsrDropped,      // DSR and CTS drop for `durationMs`; the block is lost
                    // (only on a link with modem lines)
  kEndlessGarbage,  // bytes without end for `durationMs` instead of the reply
                    // (with afterAck: the block is taken, bytes instead of its answer)
  kPowerLost,       // the printer dies for `durationMs`; the block is lost
                    // (DSR and CTS drop too where the link has modem lines)
  kLineError100,    // a line (command 130) answers error 100, printed or not
};

struct Fault {
  FaultKind kind = FaultKind::kNak;
  int command = kAnyCommand;  // which command's blocks count
  unsigned occurrence = 1;    // the nth new block of that command (repeats do not count)
  unsigned times = 1;
  int error = 0;  // kNak: the printer error code
  std::uint32_t durationMs = 3000;
  bool printed = false;   // kLineError100: the line reached the paper
  bool afterAck = false;  // kEndlessGarbage on a query
};

// What command 8 does when there is no last coupon to cancel.
enum class CancelLastWithoutCoupon { kIgnore, kRefuse };

struct Options {
  std::uint8_t model = 3;  // 1, 20, 23: one station; 3, 21, 22: three stations
  std::uint16_t checkout = 7;
  std::string firmware = "01.00";
  std::string serial = "IT4000000123";
  std::vector<unsigned> rates = {1800, 1200, 700};  // percent x 100, in table order
  bool dayOpen = false;  // an open day dated today; otherwise yesterday was reduced
  std::uint32_t queueCapacity = 16;
  CancelLastWithoutCoupon cancelLastWithoutCoupon = CancelLastWithoutCoupon::kIgnore;
};

// Document states of command 6.
enum DocState : std::uint8_t {
  kDocNone = 0,
  kDocCoupon = 2,
  kDocIdentification = 3,
  kDocReadingX = 4,
  kDocReduction = 5,
  kDocMemoryReading = 6,
  kDocNonFiscal = 7,
  kDocLinkedReceipt = 8,
  kDocCouponTotalled = 14,
  kDocCouponPaying = 15,
  kDocCouponPaid = 16,
};

// One block as it reached the printer, and what the printer answered.
struct ReceivedBlock {
  std::uint8_t sequence = 0;
  std::uint8_t command = 0;
  bool hasCounter = false;
  std::uint16_t counter = 0;
  std::vector<std::uint8_t> data;  // after the counter
  std::uint8_t reply = 0;          // ACK, NAK, CAN, WACK, or 0 for none
  bool repeat = false;             // recognised as a repeat of the block it took last
  // A new block, the kind a fault's occurrence counts: not a repeat, nor a
  // block sent again after a refusal, nor one with a bad check or without
  // its counter.
  bool isNew = false;
  bool query = false;  // a command the printer answers with a record
};

struct RunCommand {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;
};

struct RegisterChange {
  std::string name;
  std::int64_t before = 0;
  std::int64_t after = 0;
};

class Simulator {
 public:
  // The printer answers on `link`, which must outlive it.
  explicit Simulator(SerialLink& link, Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Arms a fault; false (nothing armed) for a line fault on a link without
  // modem lines.
  bool inject(const Fault& fault);
  void clearFaults();

  // The printer's surroundings.
  void setPaperLow(bool low);
  void setPaperOut(bool out);
  void insertDocument(bool inserted);
  bool documentInserted() const;
  void closeDrawer();
  bool drawerOpen() const;
  void stallQueue(bool stalled);    // the queue stops draining (a jam)
  void setUnusedLock(bool locked);  // more than 30 days without use
  void defineRegister(unsigned number, const std::string& name);

  // What happened.
  const std::vector<std::string>& printed() const;
  const std::vector<RegisterChange>& registerChanges() const;
  const std::vector<RunCommand>& commandsRun() const;
  const std::vector<ReceivedBlock>& received() const;
  // New blocks received so far, the count a fault's occurrence with
  // kAnyCommand is matched against (a block sent again is not new).
  unsigned newBlocks() const;
  // New blocks of `command` so far, the count a fault's occurrence for that
  // command is matched against.
  unsigned newBlocks(std::uint8_t command) const;
  unsigned timesRun(std::uint8_t command) const;
  unsigned repeatsAcknowledged() const;
  std::uint8_t docState() const;
  bool dayOpen() const;
  std::uint8_t lastError() const;
  // Registers: "GT", "COO", "CRZ", "GNF", "VENDABRUTA", "CANCEL", "DESCONTO",
  // "OUTROS", "T20".."T34", "F", "I", "N", "NF40".."NF59", "PG60".."PG79".
  std::int64_t value(const std::string& name) const;
  std::vector<unsigned> rates() const;
  std::string registerName(unsigned number) const;
  std::uint8_t station() const;
  bool daylightSaving() const;
  int lineSpacing() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::pos4000
