// Protocol trace lines, the error log, and the sent/received byte buffers
// that are dumped whenever the direction of the traffic turns.
#include <cstdarg>
#include <cstdio>

#include "kx/ecfpos4000/protocol.h"

namespace kx::ecfpos4000 {
namespace {

constexpr std::size_t kTraceBufferSize = 2048;

std::array<char, 512> formatLine(const char* format, va_list args) {
  std::array<char, 512> line{};
  std::vsnprintf(line.data(), line.size(), format, args);
  return line;
}

}  // namespace

void Protocol::trace(const char* format, ...) {
  if (!options_.trace || !hooks_.trace) return;
  va_list args;
  va_start(args, format);
  const auto line = formatLine(format, args);
  va_end(args);
  hooks_.trace(line.data());
}

void Protocol::logError(const char* format, ...) {
  if (!hooks_.error) return;
  va_list args;
  va_start(args, format);
  const auto line = formatLine(format, args);
  va_end(args);
  hooks_.error(line.data());
}

void Protocol::flushTrace() {
  if (hooks_.dump) {
    if (!sentTrace_.empty()) hooks_.dump(">TX", sentTrace_.data(), sentTrace_.size());
    if (!receivedTrace_.empty()) hooks_.dump("<RX", receivedTrace_.data(), receivedTrace_.size());
  }
  sentTrace_.clear();
  receivedTrace_.clear();
  direction_ = Direction::kNone;
}

void Protocol::noteByte(Direction direction, std::uint8_t byte) {
  if (!options_.trace || quiet_) return;
  if (direction != direction_ && direction_ != Direction::kNone) flushTrace();
  direction_ = direction;
  Bytes& buffer = direction == Direction::kSent ? sentTrace_ : receivedTrace_;
  if (buffer.size() < kTraceBufferSize) buffer.push_back(byte);
}

}  // namespace kx::ecfpos4000
