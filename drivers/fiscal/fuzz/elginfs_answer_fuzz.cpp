// Any bytes as a Mecaf ECF-300x's answers (ecfelginfs) through its link and
// commands on a fake port (answer_port.h). The first byte's low three bits
// choose the step; with bit 7 the printer's frames get the request's
// sequence and a right check byte, so their fields are read.
//   0: the five status bytes;
//   1: an amount, a number and a text register;
//   2: the tax rates;
//   3: the clock;
//   4: an item sold;
//   5: a line printed;
//   6: a reduction, with the default time-out;
//   7: a coupon opened, then an item sold (the sequence moves on).
// Oracles beyond a crash: the step ends within its tries and waits; a
// command taken as done was answered '+' or 'S' in a frame with its
// sequence and a right check that the printer sent; the fields read keep
// their ranges. (The link purges the port's output before each try, and an
// overrun input queue fails the port's writes, so a request may go out cut
// short: the requests are not checked whole.)
#include <cmath>
#include <cstdint>
#include <string>

#include "answer_port.h"
#include "kx/ecfelginfs/commands.h"
#include "kx/ecfelginfs/link.h"

namespace {

namespace el = kx::ecfelginfs;
using kx::fiscalfuzz::Bytes;
using kx::fiscalfuzz::require;

void mendFrames(const Bytes& request, Bytes& part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != el::kStx || i + 1 >= part.size()) continue;
    part[i + 1] = request[1];
    std::size_t etx = i + 2;
    while (etx < part.size() && part[etx] != el::kEtx) ++etx;
    if (etx == part.size()) return;
    const std::uint8_t check = el::Check({part.data() + i, etx + 1 - i});
    if (etx + 1 < part.size())
      part[etx + 1] = check;
    else
      part.push_back(check);
    i = etx + 1;
  }
}

// Whether `part` holds a frame answering `sequence` with status `status`
// and a right check.
bool sent(const std::vector<Bytes>& parts, std::uint8_t sequence, std::uint8_t status) {
  for (const Bytes& part : parts) {
    for (std::size_t i = 0; i + 3 < part.size(); ++i) {
      if (part[i] != el::kStx || part[i + 1] != sequence || part[i + 2] != status) continue;
      for (std::size_t e = i + 3; e + 1 < part.size(); ++e) {
        if (part[e] == el::kEtx && el::Check({part.data() + i, e + 1 - i}) == part[e + 1])
          return true;
      }
    }
  }
  return false;
}

// The longest a command may take: three tries, each the request and two
// frames (an acknowledgement and the answer), each frame within its
// receive's time-out and the check byte's wait; the pause before a try.
std::uint32_t commandMs(std::uint32_t timeoutMs) {
  if (timeoutMs == 0) timeoutMs = el::Link::kDefaultCommandMs;
  const std::uint32_t receive = std::max(timeoutMs, el::Link::kMinReceiveMs) + 2 * 500 + 100;
  return 3 * (timeoutMs + 100 + 2 * receive) + 2 * el::Link::kRetryPauseMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t first = data[0];
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort com{1};
  kx::fiscalfuzz::ScriptedPrinter printer(
      com, kx::fiscalfuzz::splitParts({data, size}, 16), (first & kx::fiscalfuzz::kBabble) != 0,
      [](const Bytes& r) { return r.size() >= 8 && r[r.size() - 2] == el::kEtx; },
      (first & kx::fiscalfuzz::kMendFrames) != 0 ? mendFrames
                                                 : kx::fiscalfuzz::ScriptedPrinter::Mend{});
  el::LinkHooks hooks;
  hooks.trace = [](const char*) {};
  hooks.dump = [](const char*, const std::uint8_t*, std::size_t) {};
  el::Link link(hooks);
  link.setTraces(true);
  el::Commands commands(link);
  const kx::fiscalfuzz::OpenPort port("COM1:9600,N,8,1");
  link.attach(port.handle());

  // A command taken as done was answered so, in a frame the printer sent.
  auto done = [&](bool ok) {
    if (!ok) return;
    require(link.statusChar() == '+' || link.statusChar() == 'S',
            "a command taken as done was answered '+' or 'S'");
    require(link.errorNumber() == 0, "a command taken as done has no error");
    require(sent(printer.answers(), link.sequence(), link.statusChar()),
            "a command taken as done was answered in a whole frame with its sequence");
  };
  const std::string item = "0000000000001ARROZ                   000100000000499T00";
  switch (first & 7) {
    case 0: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(el::kStatusMs));
      done(commands.readStatus());
      break;
    }
    case 1: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, 3 * commandMs(el::kRegisterMs));
      if (const auto amount = commands.registerAmount(el::kRegGrandTotal)) {
        done(true);
        require(std::isfinite(*amount) && *amount >= 0, "an amount is a finite sum");
      }
      if (commands.registerNumber(el::kRegCoo)) done(true);
      if (const auto text = commands.registerText(el::kRegSerial)) {
        done(true);
        require(text->size() <= el::kAnswerTextSize, "a text keeps its limit");
      }
      break;
    }
    case 2: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(el::kRatesMs));
      if (const auto* rates = commands.rates()) {
        done(true);
        for (const std::uint32_t r : *rates) require(r <= 9999, "a rate has four digits");
      }
      break;
    }
    case 3: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(el::kClockMs));
      if (const auto fields = commands.clock()) {
        done(true);
        for (const int f : *fields) require(f >= 0 && f <= 99, "a clock field has two digits");
      }
      break;
    }
    case 4: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(el::kSellItemMs));
      done(link.command(el::kCmdSellItem, item, el::kSellItemMs));
      break;
    }
    case 5: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(0));
      done(commands.appendLine("TOTAL R$ 12,34", true));
      break;
    }
    case 6: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(0));
      done(link.command(el::kCmdReduction, std::string_view{}, 0));
      break;
    }
    default: {
      const kx::fiscalfuzz::Watchdog watchdog(
          clock, commandMs(el::kOpenCouponMs) + commandMs(el::kSellItemMs));
      done(link.command(el::kCmdOpenCoupon, std::string_view{}, el::kOpenCouponMs));
      done(link.command(el::kCmdSellItem, item, el::kSellItemMs));
      break;
    }
  }
  link.detach();
  return 0;
}
