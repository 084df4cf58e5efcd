// A Dataregis 300-EP / 375-EP / DT-4000 fiscal printer on a serial link (an
// in-process fake port or a pseudo-terminal): its frame protocol (checksum,
// the one-byte answers 0x04, 0x06 and 0x08, data blocks acknowledged one by
// one and re-sent on 0x06), the status letters with "XXXXX" while it prints,
// and a fiscal day run by a state machine that answers with the printer's
// error letters. It keeps counters, totals, tax registers, units, a clock
// with daylight saving, the drawer and the cheque station, and a journal of
// items, payments, lines and documents. Faults are injected per command
// letter and occurrence.
//
// A VirtualClock must be installed while it runs; its wall clock is the
// printer's clock.
//
// How it behaves where the printer's behaviour is not written down:
// - A frame with the sequence byte of the last frame it ran is a driver's
//   try again after a lost answer: the answer is sent again, the command is
//   not run a second time.
// - A frame with a bad checksum gets no answer (the driver tries again).
// - Status: five letters, the state ('A' closed, 'O' open, 'V' selling, 'F'
//   paying, 'R' a report or receipt open), paper 'S', '0', the drawer sensor
//   ('S' open, 'N' closed) and the error letter of the last command refused,
//   reported by the next status read and then cleared.
// - While it prints, every command but 'R' is refused (0x06).
// - 'C' answers the coupon's total while items are sold and what is left to
//   pay once payments began.
// - A reading X ('G') leaves its report open for 'j' lines; a closed coupon
//   takes 'J' lines as its linked receipt; 'K' or 'k' ends either. A report
//   left open is ended by the next command that opens a document.
// - Power lost: the frame is lost, DSR drops; the open document stays open.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::dataregis {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kNak,            // 0x06 with `error` in the status, `times` frames; not run
  kSilent,         // no answer, not run, `times` frames
  kAnswerLost,     // run; its answer never sent
  kBadAnswerByte,  // run; 0x07 instead of its answer byte
  kBadBlock,       // the first data block goes `times` times with a bad checksum
  kRepeatedBlock,  // the first data block is sent twice with its sequence byte
  kCutAnswer,      // only the first data block is sent, without its last mark
  kOversized,      // extra blocks after the answer, past 2048 bytes
  kDsrLow,         // DSR drops for `durationMs`; the frame is lost
  kEndlessBusy,    // "XXXXX" for `durationMs` after the command runs
  kPowerLost,      // the printer dies for `durationMs`; the frame is lost
  kGarbage,        // run; its answer byte, then about `durationMs` of babble instead of blocks
  // Run; its first `times` data blocks go with `durationMs` of babble, a
  // byte every 50 ms, before the block's 0xFE or between its check byte and
  // its end mark.
  kBabbleBeforeBlock,
  kBabbleAfterBlock,
};

struct Fault {
  FaultKind kind = FaultKind::kNak;
  int command = kAnyCommand;  // the letter whose frames count
  unsigned occurrence = 1;    // the nth new frame of that letter
  unsigned times = 1;
  char error = 'N';
  std::uint32_t durationMs = 3000;
};

struct Options {
  std::string serial = "DR37512";
  std::string firmware = "2.05";
  int checkout = 3;
  std::vector<int> rates = {1800, 1200, 700};  // percent x 100, 'T' registers 0, 1, 2
  bool dayOpen = false;
  std::uint32_t lineBusyMs = 60;
  std::uint32_t reportBusyMs = 1500;
};

struct JournalEntry {
  enum class Kind { kItem, kItemCancelled, kPayment, kLine, kDocument };
  Kind kind = Kind::kLine;
  std::string text;
  std::int64_t cents = 0;
};

struct Frame {
  std::uint8_t sequence = 0;
  char letter = 0;
  std::string data;
  bool repeat = false;
  std::uint8_t reply = 0;  // the answer byte, 0 for none
};

class Simulator {
 public:
  explicit Simulator(SerialLink& link, Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void inject(const Fault& fault);
  void clearFaults();

  void closeDrawer();
  bool drawerOpen() const;
  void setPaper(bool ok);

  const std::vector<JournalEntry>& journal() const;
  std::vector<std::string> printed() const;  // the journal's lines
  std::size_t count(JournalEntry::Kind kind, const std::string& text = {}) const;
  const std::vector<Frame>& received() const;
  unsigned timesRun(char letter) const;
  // New frames so far (not repeats), the count a kAnyCommand fault's
  // occurrence is matched against.
  unsigned newFrames() const;
  char state() const;
  char errorLetter() const;
  bool dayOpen() const;
  // "GT", "GTINICIAL", "VENDABRUTA", "CANCEL", "DESCONTO", "COO", "CRZ",
  // "SUBTOTAL", "T0".."T2" (a register's day amount).
  std::int64_t value(const std::string& name) const;
  // The last cheque printed ('U' "A..."), as the printer received it.
  const std::string& lastCheque() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::dataregis
