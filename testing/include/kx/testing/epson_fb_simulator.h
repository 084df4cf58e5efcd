// An Epson FB fiscal printer (TM-H6000 FB, TM-U675 FB, TM-T88 FB) on a
// serial link (an in-process fake port or a pseudo-terminal): the stuffed
// frames with their sequence byte and 16-bit sum, ACK and NAK both ways,
// the status words and return codes, the commands a driver uses with their
// reply fields, a fiscal day with its coupon, non-fiscal documents, payment
// methods 1-19, the tax table, and a journal.
//
// A VirtualClock must be installed while it runs.
//
// How it behaves where the printer's behaviour is not written down:
// - A frame repeating the sequence byte and the bytes of the last one run is
//   a try again of a command already taken: it is acknowledged, answered
//   with the reply kept from that run, and not run again. Any other frame
//   runs, whatever its sequence byte.
// - A request with a wrong sum gets NAK and is not run; a request whose
//   bytes stop for over 500 ms is dropped unanswered. A NAK for a reply
//   sends that reply again.
// - Reply layout after the sequence byte: printer status (2), FS, fiscal
//   status (2), FS, blank, return code (2), blank, FS, then the fields.
// - Fiscal status: 0x0080 day open, 0x1000 intervention, low bits the
//   document (1 fiscal coupon, 2 management report, 3 receipt of payment,
//   4 linked receipt). Printer status: 0x0001 out of paper, 0x1000 drawer
//   open, 0x4000 printer error.
// - Reply fields of 0x0A0A: 1 item count, 2 the coupon's net subtotal,
//   3 the amount paid, 4 what is still due.
// - An item's tax code is a code of the tax table, "F", "I", "N", or "T"
//   and a letter naming the table's entry ("Ta" the first).
// - A power loss keeps the fiscal day and an open document (the printer's
//   memory holds them); only the request it falls on is lost.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::epson {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kNak,             // the request gets NAK; not run
  kNoAck,           // the request is lost: no acknowledgement, not run
  kAckThenSilence,  // ACK, then nothing; not run
  kAckLost,         // runs; the ACK is lost (the reply still goes)
  kAnswerLost,      // ACK, runs, the reply is lost
  kBadCheck,        // runs; its reply has a wrong sum (`times` replies)
  kStray,           // runs; a frame with another sequence byte goes first
  kIntermediate,    // runs; 0x80 frames for `durationMs`, then the reply
  kEndless,         // runs; 0x80 frames without end until `durationMs`
  kHugeReply,       // runs; the reply carries 3000 bytes in 150 fields
  kShortReply,      // runs; the reply stops short of its header
  kGarbage,         // runs; noise bytes before the reply
  kLineDropped,     // the line is dead both ways for `durationMs`
  kPowerLoss,       // the printer is off for `durationMs`; the request is lost
  kError,           // refused with return code `error`; not run
};

struct Fault {
  FaultKind kind = FaultKind::kError;
  int command = kAnyCommand;  // which command's requests count
  unsigned occurrence = 1;    // the nth request of that command from now
  unsigned times = 1;
  int error = 0;
  std::uint32_t durationMs = 3000;
};

struct PaymentMethod {
  std::string name;
  bool linked = false;
};

struct Options {
  std::string serial = "EP0000123456";
  std::uint16_t ecfNumber = 7;
  // Hundredths of a percent, in the order of the tax table.
  std::vector<unsigned> rates = {1800, 1200, 700};
  // Methods 1-19 (index 0 is method 1); an empty name is not defined.
  std::vector<PaymentMethod> methods = {{"", false},     {"Cheque", false},   {"Cartao", true},
                                        {"Vale", false}, {"Convenio", false}, {"Debito", true}};
  bool dayOpen = false;
  std::uint32_t coo = 100;
  std::uint32_t crz = 10;
};

struct Request {
  std::uint8_t sequence = 0;
  unsigned command = 0;
  unsigned extension = 0;
  std::vector<std::string> fields;
  bool repeat = false;  // answered from the kept reply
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
  void setPrinterError(bool on);
  // Days since the fiscal day opened (2 or more: reduction Z due).
  void setDateOffsetDays(int days);

  // "JORNADA", "ABRE coo", "ITEM n code cents", "DESCONTO ITEM n cents",
  // "CANCELA ITEM n", "DESCONTO cents", "PAGTO method cents", "CUPOM coo
  // cents", "CANCELA CUPOM coo", "CONSUMIDOR id", "MENSAGEM", "GERENCIAL",
  // "RECEBIMENTO", "VALOR RECEBIMENTO cents", "VINCULADO coo", "FECHA
  // NAOFISCAL", "CANCELA NAOFISCAL", "LEITURAX", "REDUCAOZ crz",
  // "LEITURAMF from to", "GAVETA", "ALIQUOTA code rate", "MEIO n name",
  // "HORARIO VERAO on|off".
  const std::vector<std::string>& journal() const;
  std::size_t journalCount(const std::string& prefix) const;
  // The lines printed: item and message texts, consumer lines, report lines.
  const std::vector<std::string>& printed() const;
  const std::vector<Request>& requests() const;
  unsigned timesRun(unsigned command) const;

  bool couponOpen() const;
  bool nonFiscalOpen() const;
  bool dayOpen() const;
  bool daylight() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::int64_t grandTotal() const;
  std::int64_t cancellations() const;
  std::int64_t discounts() const;
  std::uint32_t lastItemNumber() const;
  std::string methodName(unsigned method) const;
  std::vector<unsigned> rates() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::epson
