// A Sweda IFS-7000 fiscal printer on a serial link (an in-process fake port
// or a pseudo-terminal), speaking the "ESC ." protocol: requests ESC '.' two
// digits, data, '}'; answers '.', '+' or '-', data, '}'. It keeps the count
// of executed commands (0 to 9999, wrapping), answers the short status 23
// and the full status 28, the registers of 27, the tax table and the
// non-fiscal names of 29, and runs a fiscal day: coupons with items,
// discounts, cancellations and payments, non-fiscal documents, readings X
// and the reduction Z, each document ending some virtual time after the
// command that ends it. A journal records what was printed. Faults are
// injected per command number and occurrence.
//
// A VirtualClock must be installed while it runs; its wall clock is the
// printer's clock.
//
// How it behaves where the printer's behaviour is not written down:
// - Every command answered with '+' counts as executed; its answer carries
//   the new count in bytes 2-5 (so the register answer's bytes 3-5 read the
//   count's last digits, not the ECF number). Refusals and the status
//   reports of 23 do not count.
// - Refusals are ".-0000" followed by the printer's text.
// - Byte 122 of the status 28 answer is always 'N'.
// - Power lost or DSR low: the request is lost; the open document stays open.
// - The drawer state (22/43) is a state report like the short status: 'L'
//   in byte 2, the sensor ('1' open) in byte 5, the count in bytes 8-11.
// - Quattro: command 56 answers ".+", the text's number and the text (a read,
//   not counted); text 05 begins with 'S' while a report is open, text 06
//   is "SNS" while a non-fiscal document is open ("NNN" otherwise).
// - Quattro: a cancelled coupon ends as "CANCELOU".
// - A receipt linked to a document (19 "00" + number + payment code) is
//   taken only right after a paid coupon or non-fiscal document with that
//   number, once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/serial_link.h"

namespace kx::testing::ifs {

inline constexpr int kAnyCommand = -1;

enum class FaultKind {
  kRefuse,       // '-' with `text`, `times` requests; not run
  kSilent,       // no answer, not run, `times` requests
  kAnswerLost,   // run; its answer never sent
  kJunk,         // run; `text` before the answer's '.'
  kOversized,    // run; the answer's data padded past 1023 bytes
  kBrokenStart,  // run; '.' then a byte that is neither '+' nor '-', then nothing
  kCut,          // run; only the first `keep` bytes of its answer, never its '}'
  kStateReport,  // not run; a state report as the short status's, `times` requests
  kDsrLow,       // DSR drops for `durationMs`; the request is lost
  kPowerLost,    // the printer dies for `durationMs`; the request is lost
  kSlowEnd,      // run; the document it ends takes `durationMs` to end
};

struct Fault {
  FaultKind kind = FaultKind::kRefuse;
  int command = kAnyCommand;  // the command number whose requests count
  unsigned occurrence = 1;    // the nth request of that number
  unsigned times = 1;
  std::string text = "ERRO-COMANDO INVALIDO";
  std::uint32_t durationMs = 3000;
  std::size_t keep = 8;
};

// The printer the simulator plays. The Quattro Easy APF speaks the same
// protocol with other field positions: the full status from byte 6, the
// register and tax table pages of its own, refusals carrying the error
// number from byte 13 ("ERRO - nnnn text"), the texts of command 56 and
// descriptions split over two lines.
enum class Personality { kSweda, kQuattro };

struct Options {
  Personality personality = Personality::kSweda;
  std::string serial = "SW7000123";
  // Quattro: the version text of command 56 "04" (two digits and more).
  std::string version = "0201";
  int ecf = 1;
  int sequence = 0;  // the count of executed commands at power on
  // Percent x 100 of the slots T01.., up to 15.
  std::vector<int> rates = {1800, 1200, 700};
  bool dayOpen = false;
  std::uint32_t documentEndMs = 400;
};

struct JournalEntry {
  enum class Kind { kItem, kItemCancelled, kDiscount, kPayment, kLine, kDocument, kCheque };
  Kind kind = Kind::kLine;
  std::string text;
  std::int64_t cents = 0;
};

class Simulator {
 public:
  explicit Simulator(SerialLink& link, Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void inject(const Fault& fault);
  // Forgets the faults and the request counts their occurrences are matched against.
  void clearFaults();
  void setPaper(bool ok);
  void setSequence(int value);

  int sequence() const;
  const std::vector<JournalEntry>& journal() const;
  // The text lines printed (command 08), in order.
  const std::vector<std::string>& printed() const;
  std::size_t count(JournalEntry::Kind kind, const std::string& text = {}) const;
  // Every whole request as received (number and data, without ESC '.' '}').
  const std::vector<std::string>& received() const;
  unsigned timesRun(int command) const;
  bool dayOpen() const;
  // A coupon, non-fiscal document or report is open.
  bool documentOpen() const;
  bool drawerOpen() const;
  void closeDrawer();
  bool daylight() const;
  // "GT", "COO", "CRZ", "SUBTOTAL", "CANCEL", "DESCONTO", "T01".."T15".
  std::int64_t value(const std::string& name) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::testing::ifs
