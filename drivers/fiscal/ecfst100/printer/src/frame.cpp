// The bytes of the ST frames: the request, the sequence character, the
// sum and the expansion of a reply body. No I/O here.
#include "kx/ecfst100/link.h"

namespace kx::ecfst100 {

std::uint8_t NextSequence(std::uint8_t s) {
  auto next = static_cast<std::uint8_t>(s + 1);
  if (next < 0x20) next = 0x20;
  if (next == '*') next = '+';
  return next;
}

std::uint8_t Sum(std::basic_string_view<std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum);
}

Bytes RequestFrame(std::uint8_t sequence, unsigned command, std::string_view params) {
  Bytes frame;
  frame.reserve(params.size() + 8);
  frame.push_back(kStx);
  frame.push_back(sequence);
  frame.push_back(static_cast<std::uint8_t>('0' + command / 10 % 10));
  frame.push_back(static_cast<std::uint8_t>('0' + command % 10));
  if (!params.empty()) {
    frame.push_back('|');
    const std::string_view cut = params.substr(0, kParamsMax);
    frame.append(cut.begin(), cut.end());
  }
  frame.push_back(kEtx);
  frame.push_back(Sum(frame));
  return frame;
}

void BodyDecoder::feed(std::uint8_t b) {
  sum += b;
  if (escPending) {
    escPending = false;
    // Without a byte to repeat, or with a count under the base, the run
    // cannot be what the printer meant: the body is asked for again.
    if (body.empty() || b < kRunBase) {
      malformed = true;
      return;
    }
    const std::size_t more = b - kRunBase;
    if (body.size() + more <= kReplyMax) body.append(more, body.back());
    return;
  }
  if (b == kEsc) {
    escPending = true;
    return;
  }
  if (body.size() < kReplyMax) body.push_back(b);
}

bool BodyDecoder::good(std::uint8_t sumByte) const {
  // The sum counts ETX too.
  return !malformed && !escPending && static_cast<std::uint8_t>(sum + kEtx) == sumByte &&
         body.size() >= kHeaderSize;
}

}  // namespace kx::ecfst100
