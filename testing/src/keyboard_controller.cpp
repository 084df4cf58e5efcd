/*
 * Simulates a keyboard controller with a 2 by 40 character display behind it, reached through port
 * reads and writes. The port functions forward to the newest live FakeKeyboardController. Status
 * polls play out the busy periods and stalls a test has set up, and each data byte written is
 * logged, may arm a reply and is then decoded as display traffic.
 */
#include "kx/testing/keyboard_controller.h"

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

FakeKeyboardController* installed = nullptr;

struct Ports {
  KxPortIo base;
};

std::uint32_t opAccess(KxPortIo*) { return installed != nullptr ? installed->access() : 0; }
std::uint8_t opRead(KxPortIo*, std::uint16_t port) {
  return installed != nullptr ? installed->read(port) : 0xFF;
}
void opWrite(KxPortIo*, std::uint16_t port, std::uint8_t value) {
  if (installed != nullptr) installed->write(port, value);
}

const KxPortIoOps kOps = {sizeof(KxPortIoOps), opAccess, opRead, opWrite};
Ports ports = {{&kOps}};

// Display addresses: row 1 from 0x00, row 2 from 0x40, 40 cells each.
int cellOfAddress(std::uint8_t address) {
  if (address < 40) return address;
  if (address >= 0x40 && address < 0x40 + 40) return 40 + (address - 0x40);
  return -1;
}

}  // namespace

FakeKeyboardController::FakeKeyboardController() : previous_(installed) { installed = this; }

FakeKeyboardController::~FakeKeyboardController() { installed = previous_; }

FakeKeyboardController* FakeKeyboardController::current() { return installed; }

KxPortIo* FakeKeyboardController::route() { return installed != nullptr ? &ports.base : nullptr; }

std::uint32_t FakeKeyboardController::access() const {
  return refused_ ? static_cast<std::uint32_t>(kx::platform::kErrAccessDenied) : 0u;
}

std::uint8_t FakeKeyboardController::read(std::uint16_t port) {
  // Bit 0 announces a waiting reply. reply_ is -1 when there is none, and reading the data port
  // uses the reply up.
  if (port == kStatusPort) return static_cast<std::uint8_t>(status() | (reply_ >= 0 ? 0x01 : 0));
  if (port != kDataPort || reply_ < 0) return 0;
  const auto reply = static_cast<std::uint8_t>(reply_);
  reply_ = -1;
  return reply;
}

std::uint8_t FakeKeyboardController::status() {
  ++polls_;
  if (afterWrite_ > 0) {
    // The byte just written is taken after one poll; the poll that sees it
    // taken still belongs to that byte, not to the next one.
    return --afterWrite_ == 1 ? kInputFull : 0;
  }
  if (stuck_) {
    // Every kPollLimit busy polls count as one abandoned byte, so attempt_ moves on although
    // nothing was written.
    if (++stalledPolls_ >= kPollLimit) {
      stalledPolls_ = 0;
      ++attempt_;  // the driver gives this byte up
    }
    return kInputFull;
  }
  auto stall = stalls_.find(attempt_);
  if (stall == stalls_.end()) return 0;
  // A stall of 3 answers busy to three polls and ready to the fourth. One that lasts kPollLimit
  // polls uses up the attempt instead.
  if (stalledPolls_ < stall->second) {
    if (++stalledPolls_ >= kPollLimit) {
      stalledPolls_ = 0;
      stalls_.erase(stall);
      ++attempt_;
    }
    return kInputFull;
  }
  stalledPolls_ = 0;
  stalls_.erase(stall);
  return 0;
}

void FakeKeyboardController::write(std::uint16_t port, std::uint8_t value) {
  if (port != kDataPort) return;
  // Looked up before the byte is logged, so replies are keyed by position from 0. A byte without
  // one discards any reply still unread.
  const auto reply = replies_.find(static_cast<std::uint32_t>(bytes_.size()));
  if (reply != replies_.end()) {
    reply_ = reply->second;
    replies_.erase(reply);
  } else {
    reply_ = -1;
  }
  bytes_.push_back(value);
  ++attempt_;
  stalledPolls_ = 0;
  afterWrite_ = 2;
  display(value);
}

void FakeKeyboardController::display(std::uint8_t byte) {
  // Traffic comes in pairs: 0xA0 and a command, or 0xA5 and a character. The second byte is taken
  // as it is, even if it equals a prefix.
  if (prefix_ == 0) {
    if (byte == 0xA0 || byte == 0xA5) {
      prefix_ = byte;
    } else {
      ++strays_;
    }
    return;
  }
  const std::uint8_t prefix = prefix_;
  prefix_ = 0;
  if (prefix == 0xA0) {
    command(byte);
    return;
  }
  glass_[static_cast<std::size_t>(cursor_)] = static_cast<char>(byte);
  // Wraps from the last cell to the first, so the index into glass_ stays in range.
  cursor_ = (cursor_ + 1) % kCells;
}

void FakeKeyboardController::command(std::uint8_t code) {
  if (code == 0x01) {
    glass_.assign(kCells, ' ');
    cursor_ = 0;
  } else if (code == 0x02 || code == 0x03) {
    cursor_ = 0;
  } else if (code >= 0x08 && code <= 0x0F) {
    control_ = code;
  } else if ((code & 0x80) != 0) {
    // The high bit marks a cursor move: 0xC0 carries address 0x40, the start of row 2. An address
    // outside both rows counts as a stray and leaves the cursor in place.
    const int cell = cellOfAddress(static_cast<std::uint8_t>(code & 0x7F));
    if (cell < 0) {
      ++strays_;
    } else {
      cursor_ = cell;
    }
  }
}

}  // namespace kx::testing
