// A Mecaf ECF-3001/3002 (Elgin IF500/IF400) on a serial link (an in-process
// fake port or a pseudo-terminal). The fiscal day (coupon, documents,
// registers, journal) is the Daruma simulator's printer; this speaks the
// Mecaf protocol to it: frames of STX, a sequence character, ESC '$', a
// two-digit command and its parameters, ETX and the XOR check, answered with
// STX, the same sequence, a status character ('+' done, '-' refused with a
// two-digit error first in the text; 0x06 ACK and 0x15 NAK frames carry no
// text), four unused characters "0000", the text, ETX and the check.
//
// A VirtualClock must be installed while it runs.
//
// How it behaves where the printer's behaviour is not written down:
// - A frame repeating the last one (same sequence, same bytes) is a try
//   again of a command already taken: it gets the cached answer and is not
//   run. A new sequence always runs. So a host that repeats with the same
//   sequence never has a command done twice, whatever was lost.
// - A frame with a wrong check gets a NAK frame and is not run; a frame
//   whose bytes stop for over 500 ms is dropped unanswered.
// - With `ackFrame`, every frame taken is acknowledged with an ACK frame
//   before the answer.
// - Registers answer 14 digits for amounts and 6 for counters; register 83
//   answers DDMMYY; the coupon subtotal (96), once the coupon is totalled,
//   holds what is still to be paid.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::mecaf {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kSilence,         // the request is lost: not run, no answer
  kNak,             // a NAK frame; not run
  kAckThenSilence,  // an ACK frame, the command runs, its answer is lost
  kAnswerLost,      // the command runs; its answer is lost, and so are the
                    // cached answers of its repeats while `times` lasts
  kBadCheck,        // the command runs; its answer has a wrong check byte
  kWrongSequence,   // the command runs; its answer carries another sequence
  kGap,             // the command runs; its answer stops 600 ms half way
  kNoEtx,           // the command runs; then bytes without ETX for `durationMs`
  kDsrLow,          // DSR and CTS drop for `durationMs`; the request is lost
  kPowerLoss,       // the printer dies for `durationMs`: the request is lost,
                    // an open coupon is cancelled
  kError,           // refused with error `error` (0x80 and up: as the status
                    // character); not run
};

struct Fault {
  FaultKind kind = FaultKind::kError;
  int command = kAnyCommand;  // which command's requests count
  unsigned occurrence = 1;    // the nth request of that command from now
  unsigned times = 1;
  int error = 0;
  std::uint32_t durationMs = 3000;
};

struct Options {
  std::string serial = "MC3002000417";
  std::string version = "0103";
  std::string model = "ECF3002";
  std::uint16_t ecfNumber = 3;
  // Hundredths of a percent of slots T00..T14 (0: not programmed).
  std::vector<unsigned> rates = {1800, 1200, 700, 2500};
  bool dayOpen = false;
  bool ackFrame = false;  // an ACK frame before every answer
  bool rounds = false;    // status S4 bit 2
  bool chequeStation = true;
};

struct Request {
  std::uint8_t sequence = 0;
  unsigned command = 0;
  std::string params;
  bool repeat = false;  // answered from the cache
  bool ran = false;     // the printer ran it
};

class Simulator {
 public:
  explicit Simulator(SerialLink& link, Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void inject(const Fault& fault);
  void clearFaults();

  void setPaperOut(bool out);
  void setDateOffsetDays(int days);
  void setDrawerOpen(bool open);
  void setIntervention(bool on);
  void setPrinterError(bool on);
  // A cheque put in the station (taken out by command 04).
  void insertCheque(bool in);
  // A reduction Z run from another program or the printer's keys.
  void reduceElsewhere();

  const std::vector<std::string>& printed() const;
  // "ABRE n", "ITEM n code cents", "DESCONTO ITEM n cents", "CANCELA ITEM n",
  // "TOTALIZA cents", "PAGTO <register letter> cents", "CUPOM coo cents",
  // "CANCELA CUPOM coo", "LEITURAX", "REDUCAOZ n", "LEITURAMF ...", "CHEQUE",
  // "GAVETA", "VINCULADO coo", "FECHA NAOFISCAL", "ALIQUOTA slot rate", ...
  const std::vector<std::string>& journal() const;
  std::size_t journalCount(const std::string& prefix) const;
  const std::vector<Request>& requests() const;
  unsigned timesRun(unsigned command) const;  // requests the printer ran

  bool couponOpen() const;
  bool nonFiscalOpen() const;
  bool dayOpen() const;
  bool daylight() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::int64_t grandTotal() const;  // cents
  std::int64_t cancellations() const;
  std::int64_t discounts() const;
  std::int64_t couponSubtotal() const;
  std::vector<unsigned> rates() const;
  std::string paymentName(unsigned reg) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::mecaf
