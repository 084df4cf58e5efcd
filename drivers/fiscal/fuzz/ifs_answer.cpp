// Any bytes as a "ESC ." printer's answers on a fake port (answer_port.h):
// the first byte's low three bits choose the step, bit 5 whether the driver
// holds a coupon open; each part answers one request.
//   0: the full status and the state it gives;
//   1: every register page (the full status first);
//   2: the tax table;
//   3: the non-fiscal names, defining the receipt's when they are missing;
//   4: the short status, then an item sold with the sequence check;
//   5: the wait for a document's end;
//   6: a printed line, then twelve lines fed;
//   7: the end of a document left open, then one look at the last one.
// Oracles beyond a crash: the step ends within its tries and waits; no
// step reports done what the printer refused or never answered (a state
// report that proves a command ran must carry the count it proves it by); a
// refusal that carries an error number fails its command; the fields read
// keep their widths and ranges, the printer's count among them.
#include "ifs_answer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "answer_port.h"
#include "kx/fiscal/messages.h"

namespace kx::fiscalfuzz {
namespace {

namespace ifs = kx::ecfifs7000;

class Day : public ifs::DayLink {
 public:
  explicit Day(bool couponOpen) : couponOpen_(couponOpen) {}
  bool terminalAberto() const override { return open_; }
  void setTerminalAberto(bool open) override { open_ = open; }
  bool receiving() const override { return false; }
  double firstDocument() const override { return 0; }
  bool couponOpen() const override { return couponOpen_; }

 private:
  bool open_ = true;
  bool couponOpen_;
};

// The longest one exchange may take: the drain before it, the request and
// the answer's start each within the time-out, its rest of at most 2067
// bytes (about 2.2 s at 9600 baud) and one byte gap past that, the pause
// after a broken start.
constexpr std::uint32_t kExchangeMs = 1000 + 3 * 5000 + 5000 + 200 + 100;

bool digits(const ifs::Protocol& p, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (p.at(i) < '0' || p.at(i) > '9') return false;
  return true;
}

}  // namespace

int RunIfsAnswer(const std::uint8_t* data, std::size_t size, const ifs::Variant& variant,
                 const ifs::Layout& layout) {
  if (size == 0) return 0;
  const std::uint8_t first = data[0];
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort com{1};
  ScriptedPrinter printer(com, splitParts({data, size}, 24), (first & kBabble) != 0,
                          [](const Bytes& r) { return r.back() == ifs::kEnd; });
  const ifs::Settings settings{5000, true};
  ifs::Hooks hooks;
  hooks.trace = [](const char*) {};
  hooks.error = [](const char*) {};
  ifs::Protocol protocol(hooks, settings, variant);
  Day day((first & 0x20) != 0);
  ifs::CommandLayer layer(protocol, day, layout);
  OpenPort port("COM1:9600,N,8,1");
  protocol.attach(port.handle());

  // A patient command is this many commands; a command up to five exchanges
  // (three sends and the two cancels between them).
  const std::uint32_t patient = std::max<std::uint32_t>(1, 5000 / variant.patientTryMs) * 5;
  switch (first & 7) {
    case 0: {
      const Watchdog watchdog(clock, patient * kExchangeMs);
      const bool ok = layer.fullStatus();
      require(!ok || protocol.done(), "a full status taken was answered done");
      const std::int32_t state = layer.state();
      require(ok ? state == TERMINAL_ABERTO || state == TERMINAL_FECHADO ||
                       state == TERMINAL_INTERVENCAO || state == TERMINAL_VENDAEMANDAMENTO
                 : state == -1 || state == -4,
              "the state is one the host knows");
      break;
    }
    case 1: {
      const Watchdog watchdog(clock, 5 * patient * kExchangeMs);
      if (layer.readRegisters(false)) {
        const ifs::Registers& r = layer.registers();
        // The first page's fields are kept from before when it was refused.
        require(r.fiscalDate.empty() || r.fiscalDate.size() == 6,
                "the fiscal date keeps its width");
        require(r.serial.size() <= 9 && (r.serial.empty() || r.serial.back() != ' '),
                "the serial keeps its width, trimmed");
        for (const double v :
             {r.ecf, r.lastDocument, r.gt, r.initialGt, r.crz, r.tipo5, r.cancellations,
              r.discounts, r.coo, r.subtotal, r.exempt, r.notTaxed, r.substitution})
          require(std::isfinite(v), "a register is finite");
        for (const double v : r.taxTotals) require(std::isfinite(v), "a tax total is finite");
      }
      break;
    }
    case 2: {
      const Watchdog watchdog(clock, 3000 + 3 * patient * kExchangeMs);
      if (layer.readTaxRates()) {
        for (std::size_t i = 0; i < ifs::CommandLayer::kTaxSlots; ++i) {
          require(layer.taxSlot(i).code.size() == 3, "a tax code keeps its width");
          require(layer.taxSlot(i).percent <= 9999, "a rate is at most 99,99 %");
        }
      }
      break;
    }
    case 3: {
      const Watchdog watchdog(clock, (14 * patient + 5) * kExchangeMs);
      if (layer.readReceiptNames(true)) {
        require(layer.receiptIndex() >= -1 && layer.receiptIndex() < 56 &&
                    layer.paymentIndex() >= -1 && layer.paymentIndex() < 56,
                "a name's index is one of the 56 names");
      }
      break;
    }
    case 4: {
      const Watchdog watchdog(clock, (patient + 3 * (5 + patient)) * kExchangeMs);
      protocol.shortStatus();
      const int expected = (protocol.sequence() + 1) % ifs::Protocol::kSequenceModulo;
      const bool ok = protocol.commandChecked(
          1, "0000000000001000100000000100000000000100ARROZ                   T01");
      if (ok && !protocol.done()) {
        require(protocol.answerLength() >= 12 && digits(protocol, 8, 4) &&
                    protocol.number(8, 4) == expected,
                "an item taken as run was answered done or proved by the printer's count");
      }
      if (variant.errorNumberAt != 0 && protocol.errorNumber() > 0)
        require(!ok, "a numbered refusal fails its command");
      break;
    }
    case 5: {
      const Watchdog watchdog(clock, 60000 + patient * kExchangeMs + 100);
      if (layer.waitDocument("CUPOM   ", "CANCELOU"))
        require(protocol.done() && layer.documentState() == 'C',
                "a document taken as ended was reported ended");
      break;
    }
    case 6: {
      const Watchdog watchdog(clock, 15 * kExchangeMs);
      const bool ok = layer.printLine("TOTAL R$ 12,34", IMP_FIMLINHA);
      require(!ok || protocol.done(), "a line taken as printed was answered done");
      layer.feedLines(12);
      break;
    }
    default: {
      const Watchdog watchdog(clock, (2 * patient + 5) * kExchangeMs);
      layer.closePending(false);
      if (layer.documentEnded("CUPOM   "))
        require(protocol.done() && layer.documentName() == "CUPOM   ",
                "a document taken as ended was reported ended");
      break;
    }
  }
  if (variant.errorNumberAt != 0 && protocol.errorNumber() > 0)
    require(protocol.answerKind() == ifs::kRefused, "an error number comes from a refusal");
  require(protocol.sequence() >= 0 && protocol.sequence() < ifs::Protocol::kSequenceModulo,
          "the printer's count is one it keeps");
  protocol.detach();
  return 0;
}

}  // namespace kx::fiscalfuzz
