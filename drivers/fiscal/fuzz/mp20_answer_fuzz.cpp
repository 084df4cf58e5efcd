// Any bytes as a Bematech MP-20/40 FI II's answers (ecfmp20) through
// ecfmp2550's link in the MP-20 dialect, on a fake port (answer_port.h). The
// first byte's low three bits choose the step; with bit 7 the printer
// acknowledges every frame (an ACK before each part).
//   0: the status command;
//   1: the grand total, a packed-BCD variable;
//   2: the fiscal flags and the status;
//   3: the ready wait;
//   4: an item sold;
//   5: the subtotal, a command with seven bytes of data;
//   6: a reduction, with the long acknowledgement window;
//   7: the COO and the last reduction's date.
// Oracles beyond a crash: the step ends within its tries and waits; a
// frame is sent again only after nothing or NAKs alone came back for it; a
// command taken as executed is marked so, and (but for a variable read) its
// ST2 did not say refused; a BCD value keeps its digits. (The link purges
// the port's output before each frame, so a frame answered before it was
// all on the wire goes out cut short: the requests are not checked whole.)
#include <cmath>
#include <cstdint>
#include <string>

#include "answer_port.h"
#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/link.h"

namespace {

namespace bm = kx::ecfmp2550;
using kx::fiscalfuzz::Bytes;
using kx::fiscalfuzz::require;

constexpr std::uint8_t kCmdReduction = 5;
constexpr std::uint8_t kCmdSellItem = 9;
constexpr std::uint8_t kCmdStatus = 19;
constexpr std::uint8_t kCmdSubtotal = 29;
constexpr std::uint8_t kCmdVariable = 35;
constexpr std::uint8_t kVarGrandTotal = 3;
constexpr std::uint8_t kVarCoo = 6;
constexpr std::uint8_t kVarLastReduction = 26;

bool wholeFrame(const Bytes& r) { return r.size() >= 3 && r.size() == 3u + (r[1] | r[2] << 8); }

// The longest one command may take: three sends, each with its four
// acknowledgement windows; the data and the status each within the
// answer's wait (at least 7 s) and a byte's wait past it.
std::uint32_t commandMs(const bm::Dialect& d, std::uint32_t timeoutMs, bool longCommand = false) {
  const std::uint32_t window = longCommand ? d.longAckWindowMs : d.ackWindowMs;
  const std::uint32_t answer = std::max(timeoutMs, d.minAnswerMs) + 200;
  return d.sends * ((d.extraWindows + 1) * (window + 10) + 100) + 2 * answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t first = data[0];
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort com{1};
  kx::fiscalfuzz::ScriptedPrinter printer(
      com, kx::fiscalfuzz::splitParts({data, size}, 16), (first & kx::fiscalfuzz::kBabble) != 0,
      wholeFrame,
      (first & kx::fiscalfuzz::kMendFrames) != 0
          ? [](const Bytes&, Bytes& part) { part.insert(part.begin(), bm::kAck); }
          : kx::fiscalfuzz::ScriptedPrinter::Mend{});
  bm::LinkHooks hooks;
  hooks.trace = [](const char*) {};
  hooks.dump = [](const char*, const std::uint8_t*, std::size_t) {};
  hooks.error = [](const char*) {};
  const bm::Dialect dialect = bm::Mp20Dialect();
  bm::Link link(hooks, dialect);
  link.setTraces(true);
  const kx::fiscalfuzz::OpenPort port("COM1:9600,N,8,1");
  link.attach(port.handle());

  auto executed = [&](bool ok) {
    if (!ok) return;
    // ST1 0xFF from the printer reads as no answer: only ST2 says executed.
    require(link.executed(), "a command taken as executed is marked so");
    require(link.lastCommand() == kCmdVariable || (link.st2() & 0x01) == 0,
            "a command taken as executed was not refused");
  };
  // One command's frames: sent again only after silence or NAKs alone.
  auto sentOnce = [&] {
    const auto& requests = printer.requests();
    const auto& answers = printer.answers();
    for (std::size_t i = 1; i < requests.size(); ++i) {
      if (requests[i] != requests[i - 1]) continue;
      for (const std::uint8_t b : answers[i - 1])
        require(b == bm::kNak, "a frame is sent again only after NAKs or silence");
    }
  };
  switch (first & 7) {
    case 0: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(dialect, 1000));
      executed(link.execute(kCmdStatus, {}, 1000));
      sentOnce();
      break;
    }
    case 1: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(dialect, 5000));
      if (const auto gt = link.readBcd(kVarGrandTotal, 9, 2)) {
        executed(true);
        // Eighteen digits, two of them decimals: below 10^16, but past what a
        // double keeps exactly, so it may read a little above.
        require(std::isfinite(*gt) && *gt >= 0 && *gt < 1.000001e16,
                "a BCD amount keeps its digits");
      }
      sentOnce();
      break;
    }
    case 2: {
      const kx::fiscalfuzz::Watchdog watchdog(clock,
                                              commandMs(dialect, 5000) + commandMs(dialect, 1000));
      std::uint8_t flags = 0;
      if (link.readStatus(&flags)) require(link.answered(), "a status read got its status");
      break;
    }
    case 3: {
      // One status request per step of the wait, each with its own tries.
      const kx::fiscalfuzz::Watchdog watchdog(clock, 10 * commandMs(dialect, 500));
      if (link.waitReady(5000)) require(link.answered(), "a printer taken as ready answered");
      break;
    }
    case 4: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(dialect, 10000));
      executed(link.execute(kCmdSellItem,
                            "0000000000001ARROZ                   "
                            "T18"
                            "0000499"
                            "0001000"
                            "0000",
                            10000));
      sentOnce();
      break;
    }
    case 5: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(dialect, 5000));
      std::uint8_t bytes[7] = {};
      const bool ok = link.execute(kCmdSubtotal, {}, 7, bytes, 5000);
      executed(ok);
      if (ok) (void)bm::BcdToDouble(bytes, 7, 2);
      sentOnce();
      break;
    }
    case 6: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(dialect, 60000, true));
      link.setLongCommand(true);
      executed(link.execute(kCmdReduction, {}, 60000));
      link.setLongCommand(false);
      sentOnce();
      break;
    }
    default: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, 2 * commandMs(dialect, 5000));
      if (const auto coo = link.readBcd(kVarCoo, 3, 0))
        require(*coo >= 0 && *coo <= 999999 && std::floor(*coo) == *coo,
                "a count of six BCD digits");
      std::uint8_t date[3] = {};
      if (link.readVariable(kVarLastReduction, 3, date)) {
        if (const auto d = bm::BcdToDate(date))
          require(d->day <= 99 && d->month <= 99, "a date's fields are BCD");
      }
      break;
    }
  }
  link.detach();
  return 0;
}
