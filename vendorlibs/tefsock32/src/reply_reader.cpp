#include "reply_reader.h"

#include <new>

#include "kx/storeaccess/kxts_frame.h"

namespace kx::tefsock32 {
namespace {

namespace plat = kx::platform;

// Reads what has arrived, without waiting. -1 the connection ended or
// failed; otherwise the bytes read (0: none yet).
std::int32_t readArrived(plat::SocketHandle socket, std::uint8_t* into, std::size_t length) {
  // One look whether anything (bytes or the end) has come: a caller polls
  // far more often than replies arrive.
  const int ready = plat::socketWaitRead(socket, 0);
  if (ready <= 0) return ready;
  return plat::socketRecv(socket, into, length, 0, false);
}

}  // namespace

void ReplyReader::discard() {
  headGot_ = 0;
  frame_.clear();
  got_ = 0;
  complete_ = false;
}

ReadResult ReplyReader::poll(plat::SocketHandle socket) {
  if (complete_) discard();
  // The length word is read into our own bytes rather than peeked, so a peer
  // that closed after part of it is seen as closed.
  while (headGot_ < 2) {
    const std::int32_t r = readArrived(socket, head_ + headGot_, 2 - headGot_);
    if (r < 0) return ReadResult::kFailed;
    if (r == 0) return ReadResult::kPending;
    headGot_ += static_cast<std::size_t>(r);
  }
  if (got_ == 0) {
    const std::size_t size = std::size_t{GetUint16(head_)} + 2;
    try {
      frame_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return ReadResult::kNoMemory;
    }
    frame_[0] = head_[0];
    frame_[1] = head_[1];
    got_ = 2;
  }
  while (got_ < frame_.size()) {
    const std::int32_t r = readArrived(socket, frame_.data() + got_, frame_.size() - got_);
    if (r < 0) return ReadResult::kFailed;
    if (r == 0) return ReadResult::kPending;
    got_ += static_cast<std::size_t>(r);
  }
  complete_ = true;
  return ReadResult::kComplete;
}

}  // namespace kx::tefsock32
