/*
 * Plays two readers on a serial link. One sends its text as a plain line or as a checked block,
 * which it holds in pending_ from read() until an ACK and sends again on a NAK; the other sends a
 * code with its end byte, in two parts if asked.
 */
#include "kx/testing/reader_devices.h"

#include "kx/testing/frame_device.h"

namespace kx::testing {
namespace {

constexpr std::uint8_t kLf = 0x0A;
// The reader's check byte starts at ETX.
constexpr std::uint8_t kCheckStart = 0x03;

}  // namespace

Cmc7Reader::Cmc7Reader(SerialLink& link, Protocol protocol) : link_(link), protocol_(protocol) {
  link_.onWire([this](std::uint8_t b) {
    answers_.push_back(b);
    if (b == kNak && !pending_.empty()) sendBlock(resendWithStx_);
    if (b == kAck) pending_.clear();
  });
}

Bytes Cmc7Reader::frameOf(const std::string& text, bool withStx) {
  const Bytes data(text.begin(), text.end());
  std::uint8_t check = lrcOf(data, kCheckStart);
  if (badChecks_ > 0) {
    // One is used up per frame, so with a count of 1 the first block carries a wrong check and its
    // resend a right one.
    --badChecks_;
    check = static_cast<std::uint8_t>(check ^ 0x5A);
  }
  Bytes frame = stxEtxFrameWithCheck(data, check);
  if (!withStx) frame.erase(frame.begin());
  return frame;
}

void Cmc7Reader::sendBlock(bool withStx) {
  ++blocksSent_;
  link_.send(frameOf(pending_, withStx));
}

void Cmc7Reader::read(const std::string& text) {
  if (protocol_ == Protocol::kLine) {
    Bytes line(text.begin(), text.end());
    line.push_back(kLf);
    link_.send(line);
    return;
  }
  // Set before sendBlock(), which builds the frame from it.
  pending_ = text;
  sendBlock(true);
}

void Cmc7Reader::readAndStall(const std::string& text) {
  Bytes frame;
  if (protocol_ == Protocol::kLine) {
    frame.assign(text.begin(), text.end());
    frame.push_back(kLf);
  } else {
    frame = frameOf(text, true);
  }
  // Half is rounded down: 9 bytes send 4. The text does not become pending, so a NAK will not
  // resend it.
  link_.send(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2)));
}

Bytes BarcodeScanner::withEnd(const std::string& text) const {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(end_);
  return bytes;
}

void BarcodeScanner::scanWithGap(const std::string& code, std::size_t splitAt,
                                 std::uint32_t gapMs) {
  const Bytes all = withEnd(code);
  // A split past the end is held to the length: "123" with its end byte is 4 bytes, so splitAt 9
  // leaves the second part empty.
  const auto cut =
      all.begin() + static_cast<std::ptrdiff_t>(splitAt < all.size() ? splitAt : all.size());
  link_.send(Bytes(all.begin(), cut));
  link_.send(Bytes(cut, all.end()), gapMs);
}

}  // namespace kx::testing
