// Any bytes as a Daruma FS-600's answers (ecffs600) through its link and
// commands on a fake port (answer_port.h). The first byte's low three bits
// choose the step; with bit 7 every answer (':', data, CR) gets its right
// check byte after the CR, so its fields are read.
//   0: the state from the status;
//   1: the clock register;
//   2: the tax table register;
//   3: the open document register;
//   4: an item sold, then the wait for the printer's idle status;
//   5: lines printed through the print buffer and sent;
//   6: a receipt or report left open ended;
//   7: GS 9, the drawer, then an indexed register.
// Oracles beyond a crash: the step ends within its tries and waits; a
// command taken as done has error code 0 and its answer was sent whole,
// with its check, by the printer; a register read names the register asked;
// the fields read keep their widths.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "answer_port.h"
#include "kx/ecffs600/commands.h"
#include "kx/ecffs600/link.h"
#include "kx/fiscal/messages.h"

namespace {

namespace fs = kx::ecffs600;
using kx::fiscalfuzz::Bytes;
using kx::fiscalfuzz::require;

bool wholeRequest(const Bytes& r) {
  switch (r[0]) {
    case fs::kGs:
      return r.size() == 2;
    case fs::kEsc:
      return r.size() == 5;
    case fs::kFs: {
      if (r.size() < 5 || r.back() != 0) return false;
      std::uint8_t check = 0;
      for (std::size_t i = 0; i + 2 < r.size(); ++i) check ^= r[i];
      return check == r[r.size() - 2];
    }
    default:
      return true;  // a stray byte: the driver sends none
  }
}

void mendAnswers(const Bytes& request, Bytes& part) {
  if (request[0] == fs::kGs && request[1] == 9) return;  // GS 9 has no check
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != fs::kAnswerStart) continue;
    std::size_t cr = i + 1;
    while (cr < part.size() && part[cr] != fs::kCr) ++cr;
    if (cr == part.size()) return;
    const std::uint8_t check = fs::AnswerCheck({part.data() + i + 1, cr - i - 1});
    if (cr + 1 < part.size())
      part[cr + 1] = check;
    else
      part.push_back(check);
    i = cr + 1;
  }
}

// Whether the printer sent ':', `answer`, CR and its check; an answer the
// link cut at its area's size was sent with more after it.
bool sentWhole(const std::vector<Bytes>& parts, const fs::Bytes& answer) {
  Bytes framed{fs::kAnswerStart};
  framed.insert(framed.end(), answer.begin(), answer.end());
  if (answer.size() < fs::kAnswerSize) {
    framed.push_back(fs::kCr);
    framed.push_back(fs::AnswerCheck(answer));
  }
  for (const Bytes& part : parts) {
    if (std::search(part.begin(), part.end(), framed.begin(), framed.end()) != part.end())
      return true;
  }
  return false;
}

// The longest one request and answer may take: three sends each within its
// deadline, the drain after them; the answer's start within its time-out,
// its bytes each within 100 ms up to the babble limit, the check byte; the
// drain after a broken answer.
constexpr std::uint32_t kDrainMs = fs::Link::kDrainPauseMs + fs::Link::kDrainLimitMs + 200;
constexpr std::uint32_t exchangeMs(std::uint32_t timeoutMs) {
  return 3 * fs::Link::kSendDeadlineMs + kDrainMs + (timeoutMs == 0 ? 1000 : timeoutMs) +
         2 * fs::kAnswerSize * 3 + 2 * fs::Link::kByteMs + kDrainMs;
}
// The status: three tries of a short send and a short answer.
constexpr std::uint32_t kStatusMs =
    3 * (fs::Link::kShortSendMs + fs::Link::kShortAnswerMs +
         (fs::kStatusDigits + 2 * fs::kAnswerSize) * 3 + 2 * fs::Link::kByteMs + kDrainMs);
// A command with its idle wait: the exchange, then status polls until the
// time-out (the last one started just before it).
constexpr std::uint32_t commandMs(std::uint32_t timeoutMs) {
  return exchangeMs(timeoutMs) + timeoutMs + kStatusMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t first = data[0];
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort com{1};
  kx::fiscalfuzz::ScriptedPrinter printer(com, kx::fiscalfuzz::splitParts({data, size}, 24),
                                          (first & kx::fiscalfuzz::kBabble) != 0, wholeRequest,
                                          (first & kx::fiscalfuzz::kMendFrames) != 0
                                              ? mendAnswers
                                              : kx::fiscalfuzz::ScriptedPrinter::Mend{});
  fs::LinkHooks hooks;
  hooks.error = [](const char*) {};
  hooks.trace = [](const char*) {};
  hooks.dump = [](const char*, const std::uint8_t*, std::size_t) {};
  fs::Link link(hooks);
  link.setDumps(true);
  fs::Commands commands(link);
  const kx::fiscalfuzz::OpenPort port("COM1:9600,N,8,1");
  link.attach(port.handle());

  auto done = [&](bool ok) {
    if (!ok) return;
    require(link.errorCode() == fs::kNoError, "a command taken as done has error code 0");
    require(sentWhole(printer.answers(), link.answer()),
            "a command taken as done was answered whole, with its check");
  };
  auto named = [&](bool ok, std::uint8_t read, unsigned number) {
    if (!ok) return;
    const fs::Bytes& a = link.answer();
    char head[4];
    std::snprintf(head, sizeof head, "%03u", number);
    require(a.size() > 4 && a[0] == read && std::equal(head, head + 3, a.begin() + 1),
            "a register read names the register asked");
  };
  switch (first & 7) {
    case 0: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, kStatusMs);
      bool open = (first & 0x20) != 0;
      const auto state = commands.state(open, [] {});
      require(!state || *state == TERMINAL_ABERTO || *state == TERMINAL_FECHADO ||
                  *state == TERMINAL_INTERVENCAO || *state == TERMINAL_VENDAEMANDAMENTO ||
                  *state == TERMINAL_FORADELINHA,
              "the state is one the host knows");
      if (state) {
        for (const std::uint8_t v : link.statusValues()) require(v < 16, "a status digit is hex");
      }
      break;
    }
    case 1: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(fs::Link::kRegisterMs));
      REGTEMPO moment{};
      const bool ok = commands.readClock(&moment);
      named(ok, 200, fs::kRegClock);
      if (ok) {
        require(moment.date.day <= 99 && moment.date.month <= 99 && moment.date.year <= 9999 &&
                    moment.time.hour <= 99 && moment.time.minute <= 99 && moment.time.second <= 99,
                "the clock's fields keep their digits");
      }
      break;
    }
    case 2: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(fs::Link::kRegisterMs));
      const bool ok = commands.readTaxRates();
      named(ok, 200, fs::kRegTaxTable);
      for (const std::uint32_t r : commands.rates()) require(r <= 9999, "a rate has four digits");
      break;
    }
    case 3: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(fs::Link::kRegisterMs));
      const auto kind = commands.openDocument();
      named(kind.has_value(), 200, fs::kRegOpenDocument);
      if (kind) require(*kind >= 0, "a document kind is a number");
      break;
    }
    case 4: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, commandMs(fs::kSellItemMs));
      done(link.command('F', fs::kSellItem, "T011000000000100000000499ARROZ", fs::kSellItemMs));
      break;
    }
    case 5: {
      const kx::fiscalfuzz::Watchdog watchdog(clock, 2 * commandMs(fs::kLinesMs));
      for (int i = 0; i < 14; ++i) commands.printLine("UMA LINHA DE TEXTO DO COMPROVANTE", 4);
      const std::size_t kept = commands.buffered().size();
      const bool ok = commands.flush();
      done(ok);
      require(ok ? commands.buffered().empty() : commands.buffered().size() == kept,
              "a buffer is dropped only once it was printed");
      break;
    }
    case 6: {
      const kx::fiscalfuzz::Watchdog watchdog(
          clock, commandMs(fs::Link::kRegisterMs) + commandMs(fs::kEndDocumentMs));
      commands.closePending();
      break;
    }
    default: {
      const kx::fiscalfuzz::Watchdog watchdog(
          clock, 3 * (fs::Link::kShortSendMs + fs::Link::kShortAnswerMs + 3 * 3000 + kDrainMs) +
                     fs::Link::kShortSendMs + 3 * 3000 + commandMs(fs::Link::kRegisterMs));
      link.query9();
      link.openDrawer();
      const bool ok = link.readIndexed(fs::kRegSlotTotal, "01");
      named(ok, 201, fs::kRegSlotTotal);
      if (ok) (void)link.valueAmount();
      break;
    }
  }
  link.detach();
  return 0;
}
