// Collects one reply frame from a non-blocking socket across calls: the
// length word, then as many bytes as it announces, each call taking what has
// arrived so far.
#pragma once
#include <cstdint>
#include <vector>

#include "kx/platform/socket.h"

namespace kx::tefsock32 {

enum class ReadResult { kComplete, kPending, kFailed, kNoMemory };

class ReplyReader {
 public:
  // kComplete leaves the whole frame (length word included) in frame() until
  // the next call; kFailed: the peer closed the connection or it broke.
  ReadResult poll(kx::platform::SocketHandle socket);
  const std::vector<std::uint8_t>& frame() const { return frame_; }
  // Forgets what was collected: a disconnect ends the reply with it.
  void discard();

 private:
  std::uint8_t head_[2] = {};
  std::size_t headGot_ = 0;
  std::vector<std::uint8_t> frame_;
  std::size_t got_ = 0;
  bool complete_ = false;
};

}  // namespace kx::tefsock32
