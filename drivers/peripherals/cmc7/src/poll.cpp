// Taking the reader's lines and blocks off the port.
//
// A reader that streams without ever ending its line or block would keep a
// poll going for ever, so a line or one try of a block also ends, as if
// timed out, after kFrameBound bytes (a 200-character block fits), and a
// poll starts no new line or block once it has read kPollBound bytes: the
// rest waits for the next call.
#include "cmc7.h"
#include "kx/kxaux/comm.h"

namespace kx::cmc7 {
namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint32_t kByteTimeoutMs = 100;
constexpr int kTries = 3;
constexpr std::size_t kFrameBound = 256;
constexpr std::size_t kPollBound = 512;

}  // namespace

void Cmc7::poll() {
  std::size_t read = 0;
  while (read < kPollBound) {
    const std::int32_t c = KXAUX_GetCommChar(port());
    if (c < 0) return;
    ++read;
    std::string text;
    Block outcome;
    if (settings_.protocol == 2) {
      if (c != kStx) continue;
      outcome = receiveBlock(text, read);
    } else {
      outcome = receiveLine(c, text, read);
    }
    if (outcome != Block::kKept) return;
    keepCleaned(text);
  }
}

Cmc7::Block Cmc7::receiveBlock(std::string& text, std::size_t& read) {
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    std::uint8_t lrc = kEtx;
    text.clear();
    std::size_t count = 0;
    for (;;) {
      const std::int32_t c = KXAUX_GetCommCharWait(port(), kByteTimeoutMs);
      if (c < 0) return Block::kTimedOut;
      ++read;
      if (++count > kFrameBound) return Block::kTimedOut;
      // A reader that resends the whole block after NAK starts it with STX
      // again: that STX opens the block, it is no data.
      if (count == 1 && c == kStx) continue;
      if (c == kEtx) break;
      lrc ^= static_cast<std::uint8_t>(c);
      if (text.size() < kEntryWidth) text.push_back(static_cast<char>(c));
    }
    const std::int32_t check = KXAUX_GetCommCharWait(port(), kByteTimeoutMs);
    if (check >= 0) ++read;
    if (check == lrc) {
      KXAUX_SendCommChar(port(), kAck);
      return Block::kKept;
    }
    if (attempt < kTries) {
      KXAUX_SendCommChar(port(), kNak);
    } else {
      KXAUX_SendCommChar(port(), kAck);
    }
  }
  return Block::kDropped;
}

Cmc7::Block Cmc7::receiveLine(std::int32_t first, std::string& text, std::size_t& read) {
  std::int32_t c = first;
  std::size_t count = 1;
  while (c != kLf) {
    if (text.size() < kEntryWidth) text.push_back(static_cast<char>(c));
    c = KXAUX_GetCommCharWait(port(), kByteTimeoutMs);
    if (c < 0) return Block::kTimedOut;
    ++read;
    if (++count > kFrameBound) return Block::kTimedOut;
  }
  return Block::kKept;
}

// A '?' marks a character the reader could not read: the whole line is
// worthless. Control characters (the CR before LF, a NUL) are no part of it;
// every other byte is kept as the reader sent it.
void Cmc7::keepCleaned(const std::string& text) {
  std::string clean;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '?') return;
    if (b >= 0x20) clean.push_back(ch);
  }
  if (!clean.empty()) keep(clean);
}

}  // namespace kx::cmc7
