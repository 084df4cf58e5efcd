// A Daruma fiscal printer on a serial link (an in-process fake port or a
// pseudo-terminal). The printer (its day, coupon, registers and journal) is
// kept apart from the protocol that carries its commands, so another model
// of the maker can be spoken later; today it speaks the FS-345's: requests
// of ESC (GS for the status), a command byte and data read by each
// command's own size (0xFF ends 223, 242 and 243; LF ends 213), answers of
// ':', data and CR, 'E' and a number for an error, and a 12-digit status
// whose busy bits stay set for a while after every command.
//
// A VirtualClock must be installed while it runs; its wall clock is the
// printer's clock, moved by setDateOffsetDays.
//
// How it behaves where a real printer's behaviour is not written down:
// - The day opens with its first reading X or fiscal coupon; a reduction Z
//   ends it, and no fiscal document is taken again that date (error 22). A
//   day left open from an earlier date asks for the reduction (status 1
//   bit 2, error 23 for documents).
// - Coupon: 200 open, 223 items, 205 cancel item, 241 total with discount,
//   242 payments (the coupon paid at least its total), 243 end; 206 cancels
//   the open coupon or, right after it ended, the last one.
// - 211 (reading X kept open) and 219 (linked receipt of the last coupon)
//   leave a non-fiscal document open (status 3 bit 8) that takes lines
//   (213) until 212 ends it.
// - Every document takes the next document number (COO).
// - The coupon answer (239): bytes 2-5 "1000" while a coupon is open, byte 6
//   '1' once it is totalled; from then on its subtotal field holds what is
//   still to be paid.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::daruma {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kBusyForever,  // after the command, the status reports busy for good
  kGap,          // the answer stops for 300 ms half way
  kShortStatus,  // `times` status answers of 11 digits
  kError,        // the command is refused with printer error `error`
  kAnswerLost,   // the command runs; its answer is not sent
  kJunk,         // junk bytes come before the answer
  kLineDropped,  // the request never reaches the printer
  kPowerLoss,    // the printer dies for `durationMs`: the request is lost
                 // and an open coupon is cancelled
  kBabble,       // bytes without end for `durationMs` instead of the answer
};

struct Fault {
  FaultKind kind = FaultKind::kError;
  int command = kAnyCommand;  // which command's requests count (255: status)
  unsigned occurrence = 1;    // the nth request of that command from now
  unsigned times = 1;
  int error = 0;
  std::uint32_t durationMs = 3000;
};

struct Options {
  std::string serial = "DA345001";
  std::string version = "1.10";
  std::uint16_t ecfNumber = 7;
  // Percent x 100 of slots 'A' to 'P' (0: unused).
  std::vector<unsigned> rates = {1800, 1200, 700, 2500};
  bool dayOpen = false;       // a day opened today
  bool mfd = false;           // answers the MFD probe
  std::uint32_t busyMs = 30;  // how long the printer is busy after a command
};

// One request as the printer read it.
struct Request {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;
};

enum class Doc { kNone, kCoupon, kNonFiscal };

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
  bool drawerOpen() const;

  // What happened: lines printed, journal entries ("ITEM ...", "PAGTO ...",
  // "CUPOM ...", "CANCELA ...", "LEITURAX", "REDUCAOZ", ...), requests read
  // and commands run.
  const std::vector<std::string>& printed() const;
  const std::vector<std::string>& journal() const;
  const std::vector<Request>& requests() const;
  unsigned timesRun(std::uint8_t command) const;
  std::size_t journalCount(const std::string& prefix) const;

  Doc doc() const;
  bool dayOpen() const;
  bool reducedToday() const;
  std::uint32_t coo() const;
  std::uint32_t crz() const;
  std::int64_t grandTotal() const;  // cents
  std::int64_t dayTotal() const;    // cents sold since the day's start
  std::int64_t cancellations() const;
  std::int64_t discounts() const;
  std::string operatorLine() const;
  std::array<char, 50> config() const;
  std::int64_t couponSubtotal() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::daruma
