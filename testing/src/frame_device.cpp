#include "kx/testing/frame_device.h"

namespace kx::testing {

std::uint8_t lrcOf(const Bytes& data, std::uint8_t start) {
  std::uint8_t lrc = start;
  for (std::uint8_t b : data) lrc ^= b;
  return lrc;
}

Bytes stxEtxFrameWithCheck(const Bytes& data, std::uint8_t check) {
  Bytes frame;
  frame.reserve(data.size() + 3);
  frame.push_back(kStx);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(kEtx);
  frame.push_back(check);
  return frame;
}

Bytes stxEtxFrame(const Bytes& data, std::uint8_t start) {
  return stxEtxFrameWithCheck(data, lrcOf(data, start));
}

FrameAnswerer::FrameAnswerer(SerialLink& link, std::vector<FrameAnswer> script, std::uint8_t start)
    : link_(link), script_(std::move(script)), start_(start) {
  link_.onWire([this](std::uint8_t byte) { take(byte); });
}

void FrameAnswerer::take(std::uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == kStx) {
        data_.clear();
        state_ = State::kData;
      }
      return;
    case State::kData:
      if (byte == kStx) {
        data_.clear();
      } else if (byte == kEtx) {
        state_ = State::kCheck;
      } else {
        data_.push_back(byte);
      }
      return;
    case State::kCheck: {
      state_ = State::kIdle;
      const bool matches = lrcOf(data_, start_) == byte;
      frames_.push_back(Frame{data_, byte, matches});
      const std::size_t index = frames_.size() - 1;
      const FrameAnswer answer = index < script_.size()
                                     ? script_[index]
                                     : (matches ? FrameAnswer::ack() : FrameAnswer::nak());
      if (matches && answer.bytes == Bytes{kAck}) {
        accepted_.emplace_back(data_.begin(), data_.end());
      }
      if (!answer.bytes.empty()) link_.send(answer.bytes, answer.delayMs);
      return;
    }
  }
}

FrameSender::FrameSender(SerialLink& link, std::vector<Bytes> frames)
    : link_(link), frames_(std::move(frames)) {
  link_.onWire([this](std::uint8_t b) {
    answers_.push_back(b);
    if (b != kNak || frames_.empty()) return;
    if (next_ + 1 < frames_.size()) ++next_;
    link_.send(frames_[next_]);
  });
  if (!frames_.empty()) link_.send(frames_[0]);
}

}  // namespace kx::testing
