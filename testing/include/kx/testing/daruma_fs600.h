// The Daruma printer of the simulator speaking the FS-600's protocol:
// requests FS, a letter ('F' fiscal operations, 'R' register reads, 'C'
// settings), a command number byte, data, a check byte (XOR of everything
// before it) and NUL; GS 6 (status), GS 9 and ESC 'p' "000" (drawer).
// Answers are ':', data, CR and a check byte (0x37 XOR the data; none for
// GS 9). Fiscal answers begin with a five-digit error code and a two-digit
// second code; register answers with 0xC8 (0xC9 indexed) and the register's
// three digits. The status is 14 hexadecimal digits.
//
// It shares the printer (clock, counters, totals, journal) of the FS-345
// simulator; only the commands and their frames are its own. A request
// with a wrong check byte is not answered. Faults are those of
// daruma_simulator.h; their `command` is Fs600Command(letter, number),
// kFs600Status for GS 6, kFs600Query9 for GS 9.
//
// How it behaves where a real printer's behaviour is not written down:
// - Register 56: 0 no document, 1 coupon, 3 linked receipt, 4 management
//   report. The day opens with its first reading X or document.
// - Payment registers 02 to 05 take payments once named by 'C' 203; 01 is
//   "DINHEIRO". A linked receipt needs the last coupon and one of its
//   non-cash payments, and is issued once per payment.
// - After a reduction no document is taken that date (error 89); a day left
//   open from an earlier date asks for the reduction (status 3 bit 4,
//   error 88).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/daruma_simulator.h"
#include "kx/testing/serial_link.h"

namespace kx::testing::daruma {

constexpr int Fs600Command(char letter, int number) { return letter * 1000 + number; }
inline constexpr int kFs600Status = 6;
inline constexpr int kFs600Query9 = 9;

struct Fs600Request {
  std::uint8_t lead = 0;  // FS, GS or ESC
  char letter = 0;
  int number = 0;
  std::string data;  // without the frame's check byte and NUL
};

class Fs600Simulator {
 public:
  explicit Fs600Simulator(SerialLink& link, Options options = {});
  ~Fs600Simulator();
  Fs600Simulator(const Fs600Simulator&) = delete;
  Fs600Simulator& operator=(const Fs600Simulator&) = delete;

  void inject(const Fault& fault);
  // The nth answer to `command` from now goes out with a wrong check byte.
  void corruptAnswer(int command, unsigned occurrence = 1);
  void clearFaults();

  void setPaperOut(bool out);
  void setOffline(bool offline);
  void setDateOffsetDays(int days);
  void setDrawerOpen(bool open);
  bool drawerOpen() const;

  const std::vector<std::string>& printed() const;
  const std::vector<std::string>& journal() const;
  const std::vector<Fs600Request>& requests() const;
  unsigned timesRun(char letter, int number) const;
  std::size_t journalCount(const std::string& prefix) const;

  int openDocument() const;  // register 56
  bool dayOpen() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::int64_t grandTotal() const;
  std::int64_t cashIn() const;   // supplies of the day, cents
  std::int64_t cashOut() const;  // withdrawals of the day, cents
  bool daylight() const;
  std::string operatorLine() const;
  std::string paymentName(int reg) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::daruma
