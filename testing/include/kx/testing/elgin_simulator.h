// A printer of the Urano Logger II family on a serial link (an in-process
// fake port or a pseudo-terminal): request frames of named commands with
// their length checked, replies with the result code, Circunstancia and the
// length; the registers a driver reads; payment methods 0-9 and rates 0-15;
// a fiscal day of coupons, readings and reductions; a journal of what ran;
// faults injected per command and occurrence.
//
// A VirtualClock must be installed while it runs.
//
// How it behaves where a real printer's behaviour is not written down:
// - A request repeating the sequence number of the last one that ran is
//   not run again: the last reply is sent again. So a driver that lost a
//   reply and sends the same frame again never doubles a command.
// - A frame whose length does not match is dropped without a reply.
// - An unknown command answers 11006; a command out of its state 8000.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::elgin {

enum class FaultKind {
  kReplyLost,       // the command runs, its reply is not sent
  kWrongSequence,   // a reply of another sequence number comes first
  kBadLength,       // the reply's length is wrong (the command ran)
  kGap,             // the reply stops for `durationMs` halfway (the command ran)
  kJunk,            // bytes before the reply
  kOversize,        // the reply carries more than 4096 characters
  kSemicolonValue,  // the reply carries a value with ';', quotes and blanks
  kPrinterError,    // the command is refused with `code`
  kLineDead,        // nothing is answered for `durationMs`; requests are lost
  kPowerLost,       // the printer dies for `durationMs`; the open document is cancelled
  kSlow,            // the reply comes after `durationMs` (the command ran)
};

struct Fault {
  FaultKind kind = FaultKind::kReplyLost;
  std::string command;  // empty: any
  unsigned occurrence = 1;
  unsigned times = 1;
  std::int32_t code = 0;
  std::uint32_t durationMs = 300;
};

struct PaymentMethod {
  std::string name;
  bool linked = false;
};

struct Options {
  std::string model = "Logger II";
  std::vector<unsigned> rates = {1800, 1200, 700};  // percent x 100
  std::vector<bool> serviceRates = {};              // per rate: ISS (default ICMS)
  std::map<int, PaymentMethod> methods = {{0, {"Dinheiro", true}}, {1, {"Cartao", true}}};
  bool dayOpen = false;
  bool reductionDue = false;
  // Milliseconds a reduction Z takes.
  std::uint32_t reductionMs = 100;
};

struct Request {
  std::uint32_t sequence = 0;
  std::string name;
  std::string params;
  bool repeat = false;  // recognised as a repeat: not run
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

  // Every request that reached the printer, and the commands that ran.
  const std::vector<Request>& requests() const;
  std::vector<std::string> commandsRun() const;
  // Printed lines, items, payments and documents, one entry each.
  const std::vector<std::string>& journal() const;
  std::int64_t integer(const std::string& name) const;
  void setInteger(const std::string& name, std::int64_t value);
  double money(const std::string& name) const;
  bool couponOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::elgin
