// A Bematech fiscal printer (MP-25/50 FI, MP-2000/6000 TH FI) on a serial
// link (an in-process fake port or a pseudo-terminal): request frames of
// STX, a 16-bit length, a lead byte, the command and its parameters and the
// 16-bit sum, acknowledged with ACK (NAK for a frame whose sum is wrong),
// then the command's fixed-length answer and the status: ST1, ST2 and a
// 16-bit error number; ST2 bit 0 when a command was refused. Behind it a
// fiscal day: coupons, readings, reductions, non-fiscal reports, linked
// receipts, cash in and out, cheques, the printer variables in packed BCD,
// and a journal of what ran.
//
// The models differ in a few points of the link, kept in a Dialect: the
// simulator core serves every one of them.
//
// A VirtualClock must be installed while it runs.
//
// How it behaves where the printer's behaviour is not written down:
// - The frame has no sequence number: a frame sent again runs again.
// - The subtotal (command 29), once the coupon's closing has started, is
//   what is still to be paid (Options::subtotalIsTotal: the total).
// - A frame whose bytes stop for over 500 ms is dropped unanswered.
// - Variable 26 answers three bytes (the date of the last reduction).
// - MP-20: command 10 (a discount of the whole subtotal) cancels the open
//   coupon; commands 39 and 70 only answer the status; a non-fiscal receipt
//   of command 25 with a register number allows a linked receipt on its
//   payment name; the cash variants need no open day.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::bematech {

inline constexpr int kAnyCommand = -1;

struct Dialect {
  std::string name = "MP-2550";
  std::uint8_t lead = 0x1C;
  std::size_t statusLength = 4;  // ST1, ST2 and the error number
  std::uint32_t ackDelayMs = 2;
  // The older command set (MP-20/40 FI II): the item record, the cash and
  // receipt variants of command 25, the payment names of command 73, the
  // day-totals block, commands 10, 39 and 70.
  bool olderSet = false;
};

// The MP-25/50 FI and MP-2000/6000 TH FI.
Dialect Mp2550();
// The MP-20/40 FI II: lead byte ESC, two status bytes.
Dialect Mp20();

enum class FaultKind {
  kNak,          // a NAK; not run
  kSilence,      // the frame is lost: not run, nothing answered
  kAckLost,      // the command runs and answers, its ACK is lost
  kAnswerLost,   // ACK, the command runs, its answer and status are lost
  kStatusLost,   // ACK, the command runs, the data comes, the status is lost
  kShortAnswer,  // ACK, the command runs, half its data then the status
  kNonBcd,       // ACK, the command runs, its BCD data has nibbles that are not BCD
  kNoise,        // garbage before the ACK (the command runs)
  kLinesLow,     // DSR and CTS drop for `durationMs`; the frame is lost
  kRefused,      // ST2 bit 0 with error `error`; not run
  kPowerLoss,    // dead for `durationMs`: the frame is lost, an open coupon cancelled
  kLate,         // the command runs; its ACK and answer come `durationMs` late, and
                 // what the printer sends after them waits behind them
};

struct Fault {
  FaultKind kind = FaultKind::kRefused;
  int command = kAnyCommand;  // which command's frames count
  unsigned occurrence = 1;    // the nth frame of that command from now
  unsigned times = 1;
  std::uint16_t error = 0;
  std::uint32_t durationMs = 2000;
};

struct Options {
  Dialect dialect = Mp2550();
  std::string serial = "BE050575600000012345";
  unsigned version = 10100;  // firmware, six digits
  unsigned ecfNumber = 7;
  std::vector<unsigned> rates = {1800, 1200, 700};  // hundredths of a percent
  std::vector<std::string> payments = {"Dinheiro", "Cartao", "Cheque"};
  std::vector<std::string> totalisers = {"Sangria", "Suprimento"};
  bool dayOpen = false;  // movement today
  bool chequeStation = true;
  std::uint64_t grandTotal = 1000000;  // cents
  std::uint32_t coo = 100;
  std::uint32_t crz = 10;
  // Command 29 answers the coupon's total also once its closing started
  // (a printer whose subtotal is not what is still to be paid).
  bool subtotalIsTotal = false;
};

struct Request {
  unsigned command = 0;
  std::string params;
  bool ran = false;
};

class Simulator {
 public:
  explicit Simulator(SerialLink& link, Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void inject(const Fault& fault);
  void clearFaults();

  void setPaperLow(bool low);
  void setPaperOut(bool out);
  void setDrawerOpen(bool open);
  void setIntervention(bool on);
  // A cheque put in the station (taken out by command 62 "1").
  void insertCheque(bool in);
  // A reduction Z from another program or the printer's keys.
  void reduceElsewhere();
  // The printer's clock this many days ahead of the wall clock.
  void setDateOffsetDays(int days);

  // "ABRE coo", "ITEM n tax cents", "DESCONTO ITEM n cents", "CANCELA ITEM n",
  // "TOTALIZA d|a cents", "PAGTO index cents", "CUPOM coo cents",
  // "CANCELA CUPOM coo", "LEITURAX", "REDUCAOZ crz", "LEITURAMF params",
  // "RELATORIO", "VINCULADO name", "FECHA NAOFISCAL", "SUPRIMENTO cents",
  // "SANGRIA cents", "CHEQUE", "ALIQUOTA rate", "TOTALIZADOR name", ...
  const std::vector<std::string>& journal() const;
  std::size_t journalCount(const std::string& prefix) const;
  // Lines printed (coupon footers, non-fiscal lines).
  const std::vector<std::string>& printed() const;
  const std::vector<Request>& requests() const;
  unsigned timesRun(unsigned command) const;

  bool couponOpen() const;
  bool nonFiscalOpen() const;
  bool dayOpen() const;  // movement since the last reduction
  bool daylight() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::uint64_t grandTotal() const;  // cents
  std::int64_t couponSubtotal() const;
  std::vector<unsigned> rates() const;
  std::vector<std::string> totalisers() const;
  std::string lastCheque() const;  // the parameters of the last cheque printed

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::bematech
