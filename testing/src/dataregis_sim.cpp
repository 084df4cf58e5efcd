/*
 * Simulates a fiscal printer at the far end of a serial link, timed by the virtual clock. Bytes
 * from the wire build up a Frame in onByte; onFrame checks it, applies any armed fault and passes
 * it to run, which changes the coupon, day and journal and returns a Reply. A reply with data goes
 * out block by block, the next one leaving only when the host acknowledges the last. A frame with
 * the sequence number of the last command run gets the stored reply again and is not run twice.
 * The Simulator methods at the end read and set this same state. A VirtualClock must be current
 * before bytes arrive, since now() dereferences it.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "kx/platform/serial.h"
#include "kx/testing/dataregis_simulator.h"
#include "kx/testing/virtual_clock.h"

namespace kx::testing::dataregis {
namespace {

constexpr std::uint8_t kStart = 0xFE;
// This and kRefused work in both directions: the printer answers frames with them, and the host
// answers data blocks with them.
constexpr std::uint8_t kAccepted = 0x04;
constexpr std::uint8_t kRefused = 0x06;
constexpr std::uint8_t kData = 0x08;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLast = 0x1A;
constexpr std::uint32_t kReplyMs = 2;
constexpr std::uint8_t kBabble = 0x55;
constexpr std::uint32_t kBabbleGapMs = 50;

// Negative values become zero so that no sign lands in a field. The width is a minimum: digits(42,
// 6) is "000042", but a longer number is not cut.
std::string digits(std::int64_t value, int width) {
  char out[32];
  std::snprintf(out, sizeof out, "%0*lld", width, static_cast<long long>(value < 0 ? 0 : value));
  return out;
}

// Reads count digits at a fixed position, giving -1 when the text is too short or holds anything
// but digits. The first test also keeps substr from throwing when the field starts past the end.
std::int64_t number(const std::string& text, std::size_t at, std::size_t count) {
  if (at >= text.size()) return -1;
  const std::string part = text.substr(at, count);
  if (part.size() != count) return -1;
  for (const char c : part) {
    if (c < '0' || c > '9') return -1;
  }
  return std::atoll(part.c_str());
}

std::uint32_t now() { return VirtualClock::current()->now(); }

// A default Reply is a plain acceptance, which is why handlers can return {}. The blocks are sent
// only when the byte is kData.
struct Reply {
  std::uint8_t byte = kAccepted;
  std::vector<std::string> blocks;
};

// A cancelled item stays in the list with its flag set until the coupon ends; subtotal() skips it.
struct SoldItem {
  std::string text;
  int reg = 0;
  std::int64_t cents = 0;
  bool cancelled = false;
};

}  // namespace

struct Simulator::Impl {
  Impl(SerialLink& l, Options o) : link(l), options(std::move(o)) {
    // One register per tax rate, then five more that the 'p' query labels with the letters of
    // "FINSD".
    regs.resize(options.rates.size() + 5, 0);
    if (options.dayOpen) {
      state = 'O';
      firstDocument = 1;
    }
    link.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    link.onWire([this](std::uint8_t b) { onByte(b); });
  }
  // The callback holds this, so it is removed before the object goes away.
  ~Impl() { link.onWire(nullptr); }

  // The link ------------------------------------------------------------------

  void onByte(std::uint8_t b) {
    // While the power is out, bytes are dropped. The signed difference keeps the comparison right
    // when the 32-bit clock wraps: with now at 5 and an end of 0xFFFFFFFE it is 7, so the outage
    // is over.
    if (static_cast<std::int32_t>(now() - deadUntil) < 0) return;
    if (step == Step::kIdle) {
      // Acknowledgements count only between frames and while a block is waiting for one. A refusal
      // sends the same block again; a start byte instead abandons the transfer and begins a new
      // command.
      if (awaitingAck && b == kAccepted) return nextBlock();
      if (awaitingAck && b == kRefused) return sendBlock(false);
      if (b != kStart) return;
      awaitingAck = false;
      frame = Frame{};
      step = Step::kSequence;
      return;
    }
    switch (step) {
      case Step::kSequence:
        frame.sequence = b;
        step = Step::kLetter;
        break;
      case Step::kLetter:
        frame.letter = static_cast<char>(b);
        // The check sum starts at the letter, so the sequence byte is not covered. For the letter
        // 'R' with no data it is 82 + 0 = 82.
        sum = b;
        step = Step::kLength;
        break;
      case Step::kLength:
        length = b;
        sum = static_cast<std::uint8_t>(sum + b);
        // An empty frame has to skip kData, because that step compares sizes only after adding a
        // byte and would not match a length of 0.
        step = length == 0 ? Step::kCheck : Step::kData;
        break;
      case Step::kData:
        frame.data.push_back(static_cast<char>(b));
        sum = static_cast<std::uint8_t>(sum + b);
        if (frame.data.size() == length) step = Step::kCheck;
        break;
      case Step::kCheck:
        step = Step::kIdle;
        onFrame(b == sum);
        break;
      case Step::kIdle:
        break;
    }
  }

  void reply(const Reply& r) {
    // Decided once per reply, so that sendBlock sees the same answer for its end mark and for its
    // wait.
    cut = cutLeft > 0;
    if (cut) --cutLeft;
    // The answer byte goes out on its own before any block. Replies other than kData end here.
    link.send({r.byte, kCr}, kReplyMs);
    if (r.byte != kData) return;
    blocks = r.blocks;
    next = 0;
    sendBlock(true);
  }

  void sendBlock(bool fresh) {
    // Reached when the last block has been acknowledged, or when a reply has no blocks at all.
    if (next >= blocks.size()) {
      awaitingAck = false;
      return;
    }
    // Only a new block takes a new number; a resend keeps the old one. Numbers run from 1 to 255
    // and then return to 1, skipping 0.
    if (fresh)
      blockSequence = blockSequence == 255 ? 1 : static_cast<std::uint8_t>(blockSequence + 1);
    const std::string& data = blocks[next];
    Bytes out = {kStart, blockSequence, 'D', static_cast<std::uint8_t>(data.size())};
    auto s = static_cast<std::uint8_t>('D' + data.size());
    for (const char c : data) {
      out.push_back(static_cast<std::uint8_t>(c));
      s = static_cast<std::uint8_t>(s + static_cast<std::uint8_t>(c));
    }
    // Counts down on resends as well. With badBlocks at 1 the first sending has a wrong check byte
    // and the resend is right; with 2 the resend is wrong too.
    if (badBlocks > 0) {
      --badBlocks;
      s = static_cast<std::uint8_t>(s + 1);
    }
    out.push_back(s);
    // A cut answer leaves out the end mark, as though more were to come, and then stops listening
    // for acknowledgements, so nothing follows.
    const bool last = next + 1 == blocks.size() && !cut;
    Bytes end;
    if (last) end.push_back(kLast);
    end.push_back(kCr);
    if (babbleBlocks > 0 && fresh) {
      // The block up to its check byte, then babble a byte at a time, each
      // well within any byte wait, before its end mark.
      --babbleBlocks;
      std::uint32_t at = kReplyMs;
      if (babbleBefore) {
        at = sendBabble(at, babbleMs);
        link.send(out, at);
      } else {
        link.send(out, at);
        at = sendBabble(at + 2 * static_cast<std::uint32_t>(out.size()), babbleMs);
      }
      link.send(end, at + 2 * static_cast<std::uint32_t>(out.size()));
    } else {
      out.insert(out.end(), end.begin(), end.end());
      link.send(out, kReplyMs);
    }
    awaitingAck = !cut;
  }

  // Babble from `at` ms on for `ms`; answers when it ends.
  std::uint32_t sendBabble(std::uint32_t at, std::uint32_t ms) {
    const std::uint32_t end = at + ms;
    // Runs in whole gaps, so it can end later than asked: from 2 ms for 120 ms it sends at 2, 52
    // and 102, and returns 152.
    for (; at < end; at += kBabbleGapMs) link.send({kBabble}, at);
    return at;
  }

  void nextBlock() {
    // Answers the first acknowledgement with the same block under the same number, once. As next
    // stays 0, the following acknowledgement moves on normally.
    if (repeatFirst && next == 0) {
      repeatFirst = false;
      return sendBlock(false);
    }
    ++next;
    sendBlock(true);
  }

  // Faults ---------------------------------------------------------------------

  struct Armed {
    Fault fault;
    // Set when the fault first fires; left then holds how many further frames it still takes.
    bool triggered = false;
    unsigned left = 0;
  };

  std::optional<Fault> faultFor(char letter) {
    for (auto& a : armed) {
      // A fault that has fired and has repeats left goes first. Frames it takes are not counted in
      // seen, so they do not bring other faults closer.
      if (a.triggered && a.left > 0 &&
          (a.fault.command == kAnyCommand || a.fault.command == letter)) {
        --a.left;
        return a.fault;
      }
    }
    // Occurrences count from 1, per letter and over all letters. A fault on the second 'A' with
    // times 3 fires there and leaves 2, so the next two matching frames get it as well.
    const unsigned mine = ++seen[letter];
    const unsigned any = ++seenAny;
    for (auto& a : armed) {
      if (a.triggered) continue;
      const unsigned count = a.fault.command == kAnyCommand ? any
                             : a.fault.command == letter    ? mine
                                                            : 0;
      if (count != a.fault.occurrence) continue;
      a.triggered = true;
      // The firing itself uses one of the times, and a value of 0 acts like 1.
      a.left = a.fault.times > 0 ? a.fault.times - 1 : 0;
      return a.fault;
    }
    return std::nullopt;
  }

  void dropDsr(std::uint32_t ms) {
    // Lowers CTS along with DSR; the clock raises both again after the given time.
    link.setModemStatus(0);
    VirtualClock::current()->at(now() + ms, [this] {
      link.setModemStatus(kx::platform::kModemCts | kx::platform::kModemDsr);
    });
  }

  // A frame --------------------------------------------------------------------

  void onFrame(bool checksumOk) {
    // Only a frame with a good check byte can be a repeat, as a damaged one may carry a wrong
    // sequence number.
    frame.repeat = checksumOk && frame.sequence == lastRunSequence;
    // Recorded before any test, so received() also shows damaged and unanswered frames. The
    // reference lets the answer byte be filled in later.
    frames.push_back(frame);
    Frame& kept = frames.back();
    if (!checksumOk) return;
    // Tested before repeats, so that the host's retries after a lost answer can go unanswered too.
    if (silentLeft > 0) {
      --silentLeft;
      return;
    }
    // The host missed the answer. The stored reply is sent again without running the command, so a
    // retried sale is not sold twice.
    if (frame.repeat) {
      kept.reply = lastReply.byte;
      reply(lastReply);
      return;
    }
    const bool busyNow = static_cast<std::int32_t>(now() - busyUntil) < 0;
    // A busy printer refuses everything except the status read, which reports the busy state
    // instead.
    if (busyNow && frame.letter != 'R') {
      kept.reply = kRefused;
      link.send({kRefused, kCr}, kReplyMs);
      return;
    }
    const auto fault = faultFor(frame.letter);
    // These faults act before the command runs. Nothing is changed in the coupon or day, and
    // lastRunSequence stays, so the same frame sent again counts as new.
    if (fault) {
      switch (fault->kind) {
        case FaultKind::kNak:
          error = fault->error;
          kept.reply = kRefused;
          link.send({kRefused, kCr}, kReplyMs);
          return;
        case FaultKind::kSilent:
          return;
        case FaultKind::kDsrLow:
          dropDsr(fault->durationMs);
          return;
        case FaultKind::kPowerLost:
          deadUntil = now() + fault->durationMs;
          dropDsr(fault->durationMs);
          // Drops what was still queued for sending, along with the wait for an acknowledgement.
          link.stopSending();
          awaitingAck = false;
          return;
        default:
          break;
      }
    }
    Reply r = run(frame.letter, frame.data, busyNow);
    kept.reply = r.byte;
    // A refused command is not remembered as run, so sending it again under the same number makes
    // a fresh attempt.
    if (r.byte == kRefused) {
      link.send({kRefused, kCr}, kReplyMs);
      return;
    }
    ++runs[frame.letter];
    // Stored before the faults below, because the command has taken effect even if its answer is
    // lost or damaged. A retry then finds the reply here.
    lastRunSequence = frame.sequence;
    lastReply = r;
    if (fault) {
      switch (fault->kind) {
        case FaultKind::kAnswerLost:
          // This lost answer is the first of the times: with 3, the next two good frames are
          // ignored as well.
          silentLeft = fault->times > 0 ? fault->times - 1 : 0;
          return;
        case FaultKind::kBadAnswerByte:
          link.send({0x07, kCr}, kReplyMs);
          return;
        case FaultKind::kGarbage:
          // The answer byte, then babble where its blocks should be.
          link.send({r.byte, kCr}, kReplyMs);
          // The duration serves as the number of bytes here, not as milliseconds.
          link.send(Bytes(fault->durationMs, 0x55), kReplyMs);
          return;
        case FaultKind::kBadBlock:
          badBlocks = fault->times;
          break;
        case FaultKind::kRepeatedBlock:
          repeatFirst = true;
          break;
        case FaultKind::kBabbleBeforeBlock:
        case FaultKind::kBabbleAfterBlock:
          babbleBlocks = fault->times;
          babbleMs = fault->durationMs;
          babbleBefore = fault->kind == FaultKind::kBabbleBeforeBlock;
          break;
        case FaultKind::kCutAnswer:
          cutLeft = fault->times;
          break;
        case FaultKind::kOversized:
          // Only this sending grows by twelve blocks of 250 characters. lastReply was copied
          // earlier, so a repeat gets the normal answer.
          for (int i = 0; i < 12; ++i) r.blocks.push_back(std::string(250, 'Z'));
          break;
        case FaultKind::kEndlessBusy:
          // Replaces whatever busy time the command itself has just set.
          busyUntil = now() + fault->durationMs;
          break;
        default:
          break;
      }
    }
    reply(r);
  }

  // The printer ----------------------------------------------------------------

  Reply refuse(char letter) {
    // Kept until a status read reports it or the next command that is not a query resets it.
    error = letter;
    return {kRefused, {}};
  }
  Reply data(std::vector<std::string> fields) { return {kData, std::move(fields)}; }

  std::string statusText(bool busy) const {
    // While busy the real state is hidden behind five X characters.
    if (busy) return "XXXXX";
    std::string s(5, '0');
    s[0] = state;
    s[1] = paper ? 'S' : 'N';
    s[3] = drawer ? 'S' : 'N';
    s[4] = error;
    return s;
  }

  std::int64_t subtotal() const {
    // Starting below zero takes the discount off the sum: items of 1000 and a discount of 100 give
    // 900.
    std::int64_t total = -couponDiscount;
    for (const auto& i : items) {
      if (!i.cancelled) total += i.cents;
    }
    return total;
  }

  void document(const std::string& name) {
    ++coo;
    // Zero means the day has no document yet, so only the first one after a reset is recorded.
    if (firstDocument == 0) firstDocument = coo;
    journal.push_back({JournalEntry::Kind::kDocument, name, 0});
  }

  void endReport() {
    // Returns to the state the report started from. Commands such as 'G' and 'O' call this first,
    // so an open report ends without its own closing command.
    if (state == 'R') state = reportFrom;
  }

  void busy(std::uint32_t ms) { busyUntil = now() + ms; }

  int regFor(std::int64_t reg) const {
    // The -1 that number() gives for a bad field ends up as -1 here too.
    return reg >= 0 && reg < static_cast<std::int64_t>(regs.size()) ? static_cast<int>(reg) : -1;
  }

  Reply sell(const std::string& d, bool cancel) {
    if (state != 'V') return refuse('N');
    // The record has fixed columns: text in 0 to 35, register at 36, quantity at 38, price at 44
    // and unit at 57. The units 1 to 4 are those listed by the 'm' query.
    const std::int64_t reg = number(d, 36, 2);
    const std::int64_t qty = number(d, 38, 6);
    const std::int64_t price = number(d, 44, 9);
    if (d.size() < 59 || qty < 0 || price < 0) return refuse('i');
    if (regFor(reg) < 0) return refuse('T');
    if (number(d, 57, 2) < 1 || number(d, 57, 2) > 4) return refuse('U');
    // The quantity is in thousandths and the division drops the remainder: 1500 at 299 cents is
    // 448.5, stored as 448.
    const std::int64_t cents = qty * price / 1000;
    const std::string text = d.substr(0, 36);
    if (cancel) {
      for (auto& i : items) {
        // A cancellation repeats the sold record. The first live item with the same text and
        // amount is taken, so of two equal lines one call cancels one.
        if (!i.cancelled && i.text == text && i.cents == cents) return cancelItem(i);
      }
      return refuse('b');
    }
    if (cents == 0) return refuse('w');
    items.push_back({text, static_cast<int>(reg), cents, false});
    // Unlike payment amounts, sales are booked at once, item by item, and not at the end of the
    // coupon.
    gross += cents;
    gt += cents;
    regs[static_cast<std::size_t>(reg)] += cents;
    journal.push_back({JournalEntry::Kind::kItem, text, cents});
    busy(options.lineBusyMs);
    return {};
  }

  Reply cancelItem(SoldItem& i) {
    // Only the cancellations and the item's register move; gross and gt keep the sale.
    i.cancelled = true;
    cancellations += i.cents;
    regs[static_cast<std::size_t>(i.reg)] -= i.cents;
    journal.push_back({JournalEntry::Kind::kItemCancelled, i.text, i.cents});
    busy(options.lineBusyMs);
    return {};
  }

  Reply pay(const std::string& d, bool withDiscount) {
    if (state != 'V' && state != 'F') return refuse('N');
    const std::int64_t reg = number(d, 0, 2);
    const std::int64_t amount = number(d, 2, 14);
    if (reg < 0 || amount < 0) return refuse('i');
    if (withDiscount) {
      const std::int64_t discount = number(d, 16, 14);
      if (discount < 0 || d.size() < 31 || d[30] != 'D') return refuse('i');
      // A discount has to come with the first payment, since any accepted payment moves the state
      // on to 'F'.
      if (state != 'V') return refuse('N');
      if (discount > subtotal()) return refuse('D');
      couponDiscount = discount;
      discounts += discount;
    }
    state = 'F';
    // A zero amount before any payment only ends the selling; the coupon stays open for payments.
    if (amount == 0 && paid == 0) {
      busy(options.lineBusyMs);
      return {};
    }
    paid += amount;
    journal.push_back({JournalEntry::Kind::kPayment, digits(reg, 2), amount});
    // A zero payment after others ends the coupon with what was paid.
    if (paid >= subtotal() || amount == 0) {
      state = 'O';
      receiptAllowed = true;
      // Written before items is cleared, because subtotal() is computed from it.
      journal.push_back({JournalEntry::Kind::kDocument, "FIM CUPOM", subtotal()});
      items.clear();
    }
    busy(options.lineBusyMs);
    return {};
  }

  Reply run(char letter, const std::string& d, bool busyNow) {
    // Queries leave the error letter and the permission for a linked receipt as they are. Other
    // commands start with a clean error, which refuse may set again.
    const bool query = std::string("RVoldpmC").find(letter) != std::string::npos;
    if (!query) {
      error = 'K';
      // Any other command after the coupon ends the chance of a linked receipt, even if that
      // command is then refused.
      if (letter != 'J' && letter != 'K' && letter != 'k') receiptAllowed = false;
    }
    const auto wall = VirtualClock::current()->wall();
    char date[16];
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", wall.day, wall.month, wall.year % 100);
    switch (letter) {
      case 'R': {
        // A status read reports the error letter once.
        Reply status = data({statusText(busyNow)});
        if (!busyNow) error = 'K';
        return status;
      }
      case 'V':
        return data({digits(gtStart, 16), digits(gt, 16), digits(gross, 16),
                     digits(cancellations, 14), digits(0, 14), digits(discounts, 14), digits(0, 14),
                     digits(0, 14), digits(0, 14)});
      case 'o': {
        // Ten fields, of which only the first and the last two carry counts.
        std::vector<std::string> f(10, digits(0, 6));
        f[0] = digits(crz, 6);
        f[8] = digits(firstDocument, 6);
        f[9] = digits(coo, 6);
        return data(f);
      }
      case 'l': {
        char clock[32];
        std::snprintf(clock, sizeof clock, "%s%c%02u:%02u", date, daylight ? 'V' : ' ', wall.hour,
                      wall.minute);
        return data({clock, digits(options.checkout, 3), "", "", options.serial, options.firmware});
      }
      case 'd': {
        char time[16];
        std::snprintf(time, sizeof time, "%02u%02u", wall.hour, wall.minute);
        return data({date, daylight ? "V" : "N", time, digits(crz, 6), digits(gt, 16)});
      }
      case 'p': {
        std::vector<std::string> f;
        for (std::size_t i = 0; i < regs.size(); ++i) {
          std::string head;
          if (i < options.rates.size()) {
            head = "T" + digits(options.rates[i], 4);
          } else {
            // Relies on regs being exactly five longer than the rates. With two rates, index 2
            // gives "F0000" before its amount.
            head = std::string(1, "FINSD"[i - options.rates.size()]) + "0000";
          }
          f.push_back(head + digits(regs[i], 14));
        }
        return data(f);
      }
      case 'm':
        return data({"01UN", "02KG", "03LT", "04MT"});
      case 'C':
        if (state != 'V' && state != 'F') return refuse('N');
        // While paying, what is left to pay.
        return data({"S", digits(state == 'F' ? subtotal() - paid : subtotal(), 14)});
      case 'G':
        if (state == 'V' || state == 'F') return refuse('N');
        endReport();
        // The first X reading opens the day. The first document number is cleared before
        // document() runs, so this reading itself becomes the first.
        if (state == 'A' && !reduced) {
          state = 'O';
          gtStart = gt;
          firstDocument = 0;
        }
        document("LEITURA X");
        // Saved after the day may have opened; saved earlier, ending the report would fall back to
        // the closed state 'A'.
        reportFrom = state;
        reportKind = 'X';
        state = 'R';
        busy(options.reportBusyMs);
        return {};
      case 'H':
        if (state == 'V' || state == 'F') return refuse('N');
        endReport();
        if (reduced) return refuse('Z');
        document("REDUCAO Z");
        ++crz;
        state = 'A';
        // From here on 'H' and 'O' are refused with 'Z', and an X reading no longer opens the day.
        reduced = true;
        // The day's sums and registers go back to zero, while gt carries on and becomes the next
        // starting value.
        gross = cancellations = discounts = 0;
        for (auto& r : regs) r = 0;
        gtStart = gt;
        busy(options.reportBusyMs);
        return {};
      case 'I':
        if (state == 'V' || state == 'F') return refuse('N');
        endReport();
        document("LEITURA DA MEMORIA FISCAL");
        busy(options.reportBusyMs);
        return {};
      case 'O':
        endReport();
        // The order of the tests decides which letter is reported: day reduced, day not open,
        // wrong state, then paper.
        if (reduced) return refuse('Z');
        if (state == 'A') return refuse('X');
        if (state != 'O') return refuse('N');
        if (!paper) return refuse('P');
        document("CUPOM FISCAL");
        items.clear();
        paid = couponDiscount = 0;
        state = 'V';
        busy(options.lineBusyMs * 3);
        return {};
      case 'A':
        return sell(d, false);
      case 'b':
        return sell(d, true);
      case 'B':
        if (state != 'V') return refuse('N');
        // Searches from the end, so repeated calls cancel items from the newest back to the
        // oldest.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
          if (!it->cancelled) return cancelItem(*it);
        }
        return refuse('b');
      case 'D':
        return pay(d, false);
      case 'c':
        return pay(d, true);
      case 'F':
        if (state != 'V' && state != 'F') return refuse('N');
        // Adds the discount back so that the full item amounts count as cancelled: with items of
        // 1000 and a discount of 100, 900 + 100 is 1000.
        cancellations += subtotal() + couponDiscount;
        journal.push_back({JournalEntry::Kind::kDocument, "CUPOM CANCELADO", subtotal()});
        items.clear();
        state = 'O';
        busy(options.lineBusyMs);
        return {};
      case 'j':
        if (state != 'R' || reportKind != 'X') return refuse('N');
        // The first two characters of the data are not printed; a record of two or fewer gives an
        // empty line.
        journal.push_back({JournalEntry::Kind::kLine, d.size() > 2 ? d.substr(2) : "", 0});
        busy(options.lineBusyMs);
        return {};
      case 'J':
        // The first line opens the linked receipt, which needs a coupon just ended. Later lines
        // find the receipt open and skip this check.
        if (!(state == 'R' && reportKind == 'J')) {
          if (state != 'O' || !receiptAllowed) return refuse('h');
          document("COMPROVANTE VINCULADO");
          reportFrom = state;
          reportKind = 'J';
          state = 'R';
        }
        // Allows one linked receipt for each coupon.
        receiptAllowed = false;
        journal.push_back({JournalEntry::Kind::kLine, d.size() > 2 ? d.substr(2) : "", 0});
        busy(options.lineBusyMs);
        return {};
      case 'K':
      case 'k':
        if (state != 'R') return refuse('N');
        endReport();
        return {};
      case 'M':
        return {};
      case 'N':
        // Stays open until closeDrawer() is called.
        drawer = true;
        return {};
      case 'U':
        if (d.empty()) return refuse('i');
        // Only 'A' stores the data and writes to the journal; 'B' and 'G' are accepted without
        // effect.
        if (d[0] == 'A') {
          cheque = d;
          journal.push_back({JournalEntry::Kind::kDocument, "CHEQUE", 0});
          busy(options.lineBusyMs);
        } else if (d[0] != 'B' && d[0] != 'G') {
          return refuse('i');
        }
        return {};
      default:
        return refuse('I');
    }
  }

  SerialLink& link;
  Options options;

  enum class Step { kIdle, kSequence, kLetter, kLength, kData, kCheck };
  Step step = Step::kIdle;
  Frame frame;
  std::uint8_t length = 0;
  std::uint8_t sum = 0;
  std::vector<Frame> frames;
  // An int, so that -1 can mean nothing has run yet; no sequence byte can equal it.
  int lastRunSequence = -1;
  Reply lastReply;
  std::map<char, unsigned> runs;

  std::vector<std::string> blocks;
  std::size_t next = 0;
  bool awaitingAck = false;
  std::uint8_t blockSequence = 0;
  unsigned badBlocks = 0;
  bool repeatFirst = false;
  unsigned babbleBlocks = 0;
  std::uint32_t babbleMs = 0;
  bool babbleBefore = false;
  bool cut = false;
  unsigned cutLeft = 0;
  unsigned silentLeft = 0;

  std::vector<Armed> armed;
  std::map<char, unsigned> seen;
  unsigned seenAny = 0;
  std::uint32_t deadUntil = 0;
  std::uint32_t busyUntil = 0;

  // 'A' before the day opens or after its reduction, 'O' open and idle, 'V' selling, 'F' paying,
  // 'R' in a report.
  char state = 'A';
  // 'K' stands for no error.
  char error = 'K';
  char reportFrom = 'O';
  // 'X' for a report that takes 'j' lines, 'J' for a linked receipt.
  char reportKind = 0;
  bool paper = true;
  bool drawer = false;
  bool daylight = false;
  bool reduced = false;
  bool receiptAllowed = false;
  std::vector<SoldItem> items;
  std::int64_t paid = 0;
  std::int64_t couponDiscount = 0;
  std::int64_t coo = 0, crz = 0, firstDocument = 0;
  std::int64_t gt = 0, gtStart = 0, gross = 0, cancellations = 0, discounts = 0;
  std::vector<std::int64_t> regs;
  std::vector<JournalEntry> journal;
  std::string cheque;
};

Simulator::Simulator(SerialLink& link, Options options)
    : impl_(std::make_unique<Impl>(link, std::move(options))) {}
Simulator::~Simulator() = default;

// Faults are searched in the order they were injected, so the earlier of two that match wins.
void Simulator::inject(const Fault& fault) { impl_->armed.push_back({fault}); }
// Removes the armed faults but not what they have already set off, such as a busy time or pending
// bad blocks; the frame counts also stay.
void Simulator::clearFaults() { impl_->armed.clear(); }
void Simulator::closeDrawer() { impl_->drawer = false; }
bool Simulator::drawerOpen() const { return impl_->drawer; }
void Simulator::setPaper(bool ok) { impl_->paper = ok; }
const std::vector<JournalEntry>& Simulator::journal() const { return impl_->journal; }

std::vector<std::string> Simulator::printed() const {
  std::vector<std::string> lines;
  for (const auto& e : impl_->journal) lines.push_back(e.text);
  return lines;
}

std::size_t Simulator::count(JournalEntry::Kind kind, const std::string& text) const {
  std::size_t n = 0;
  for (const auto& e : impl_->journal) {
    // The comparison adds 1 or 0. An empty text matches every entry of the kind.
    n += e.kind == kind && (text.empty() || e.text.find(text) != std::string::npos);
  }
  return n;
}

const std::vector<Frame>& Simulator::received() const { return impl_->frames; }

// Counts accepted runs only; refusals and repeats are left out.
unsigned Simulator::timesRun(char letter) const {
  const auto it = impl_->runs.find(letter);
  return it == impl_->runs.end() ? 0 : it->second;
}

// Leaves out damaged frames, repeats, those refused while busy and those taken by a fault that was
// already firing.
unsigned Simulator::newFrames() const { return impl_->seenAny; }

char Simulator::state() const { return impl_->state; }
char Simulator::errorLetter() const { return impl_->error; }
bool Simulator::dayOpen() const { return impl_->state != 'A'; }
const std::string& Simulator::lastCheque() const { return impl_->cheque; }

std::int64_t Simulator::value(const std::string& name) const {
  const Impl& s = *impl_;
  if (name == "GT") return s.gt;
  if (name == "GTINICIAL") return s.gtStart;
  if (name == "VENDABRUTA") return s.gross;
  if (name == "CANCEL") return s.cancellations;
  if (name == "DESCONTO") return s.discounts;
  if (name == "COO") return s.coo;
  if (name == "CRZ") return s.crz;
  if (name == "SUBTOTAL") return s.subtotal();
  if (name.size() == 2 && name[0] == 'T') {
    // One digit after the T picks the register, so "T0" is the first. A character below '0' wraps
    // to a huge index and gives 0, as unknown names do.
    const auto i = static_cast<std::size_t>(name[1] - '0');
    return i < s.regs.size() ? s.regs[i] : 0;
  }
  return 0;
}

}  // namespace kx::testing::dataregis
