// A Sweda IF ST100/ST1000 on a serial link (an in-process fake port or a
// pseudo-terminal): the ST frames (sequence character, command, '|'
// parameters, ETX and the 8-bit sum), acknowledged with ACK or NAK and
// answered with reply frames whose runs of one byte are sent as ESC and a
// count. A reply body is the header (sequence, command, status, four-digit
// code, state bytes 8 to 14) and, for command 34, a data frame of status
// 'A' before the final frame. Long commands send '!' frames while they run.
// Behind it, the fiscal day: coupons, reports, receipts, readings, the
// reduction, COO/CRZ/GT, the rates, the cheque station, a journal.
//
// A VirtualClock must be installed while it runs.
//
// How it behaves where the printer's behaviour is not written down:
// - A request repeated with the sequence character of the last one run and
//   the same bytes is not run again: it is acknowledged and gets the last
//   reply. So is ENQ (the last reply, whatever it was). A NAK from the host
//   gets the last reply frames again. A new sequence always runs.
// - The state letter (byte 8) is 'B' with the day closed, 'C' open, 'D'
//   under intervention, 'E' on a hardware error; byte 9 is the document:
//   'A' none, 'B' coupon, 'C' management report, 'D' receipt; byte 10 has
//   0x60 without paper and 0x04 with the drawer open; byte 11 has 0x10
//   while items are sold, 0x20 while paying, 0x04 while a cheque prints.
// - "A1" characters 32-45 hold what the grand total grew since the day's
//   start, so the grand total less them is the grand total at the start.
// - The day opens with its first document; command 07 ends a coupon only
//   once it is paid.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::sweda {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kSilence,        // the request is lost: not acknowledged, not run
  kNak,            // NAK; not run
  kReplyLost,      // acknowledged and run; the reply is lost, and so are the
                   // replies to the next `times` - 1 repeats or ENQs
  kAckLost,        // run; the ACK is lost, the reply is sent
  kBadSum,         // run; the reply's sum is wrong (a NAK gets it again)
  kWrongSequence,  // run; the reply carries another sequence character
  kGap,            // run; the reply stops 600 ms half way
  kSlowFinal,      // run; a command 34 read's final frame starts 50 ms after
                   // its data frame and its bytes come `durationMs` apart
  kShortBody,      // run; a refusal of 6 bytes with a good sum comes first
  kBadRun,         // run; a refusal with an ESC count below 0x1F comes first
  kNoise,          // run; garbage bytes come before the ACK and the reply
  kCode,           // refused ('-') with `code`; not run
  kLineDropped,    // the line is dead for `durationMs`: this request is lost
  kPowerLoss,      // the printer dies for `durationMs`: the request is lost,
                   // an open coupon is cancelled
  kProgress,       // run; `times` '!' frames, one each `durationMs`, first
};

struct Fault {
  FaultKind kind = FaultKind::kCode;
  int command = kAnyCommand;  // which command's requests count
  unsigned occurrence = 1;    // the nth request of that command from now
  unsigned times = 1;
  int code = 0;
  std::uint32_t durationMs = 3000;
};

struct Options {
  std::string brand = "SWEDA";
  std::string model = "IF ST100";
  std::string serial = "SW0000012345";
  std::string firmware = "01.00.05";
  std::uint16_t ecfNumber = 7;
  // Hundredths of a percent of the programmed rates (at most 15).
  std::vector<unsigned> rates = {1800, 1200, 700, 2500};
  std::vector<std::string> reportTitles = {"RELATORIO"};
  std::vector<std::string> receiptNames = {"RECEBIMENTO"};
  bool dayOpen = false;
  std::uint32_t coo = 100;
  std::uint32_t crz = 4;
  std::int64_t grandTotal = 123456;  // cents
  std::uint32_t readingMs = 2500;    // a reading X works this long ('!' each second)
  std::uint32_t reductionMs = 4000;
  std::uint32_t chequeMs = 3000;  // the cheque bit stays on this long
};

struct Request {
  std::uint8_t sequence = 0;
  unsigned command = 0;
  std::string params;
  bool repeat = false;  // answered from the last reply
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
  void setDrawerOpen(bool open);
  void setIntervention(bool on);
  void setHardwareError(bool on);
  // A reduction Z run from another program or the printer's keys.
  void reduceElsewhere();

  const std::vector<std::string>& printed() const;
  // "ABRE coo", "ITEM n code cents", "DESCONTO ITEM n cents", "CANCELA ITEM n",
  // "DESCONTO cents", "PAGTO method cents", "CONSUMIDOR id", "CUPOM coo cents",
  // "CANCELA CUPOM coo", "LEITURAX coo", "REDUCAOZ crz", "LEITURAMF from to",
  // "RELATORIO coo", "RECEBIMENTO coo", "VALOR name cents", "FECHA coo",
  // "CHEQUE cents", "GAVETA", "ALIQUOTA rate", "VERAO S|N", ...
  const std::vector<std::string>& journal() const;
  std::size_t journalCount(const std::string& prefix) const;
  const std::vector<Request>& requests() const;
  unsigned timesRun(unsigned command) const;

  bool couponOpen() const;
  bool documentOpen() const;
  bool dayOpen() const;
  bool daylight() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::int64_t grandTotal() const;  // cents
  std::int64_t dayStartGrandTotal() const;
  std::int64_t cancellations() const;
  std::int64_t discounts() const;
  std::vector<unsigned> rates() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::sweda
