#include "command_queue.h"

#include <chrono>

#include "kx/platform/clock.h"

namespace kx::gertecpanel {
namespace {

using namespace std::chrono_literals;

// How long the worker sleeps without a wake-up before it looks again.
constexpr auto kIdleWait = 10s;
// The steps in which a stop waits for the worker, looking at the tick
// counter between them; the worker's end wakes it at once.
constexpr auto kStopStep = 10ms;

}  // namespace

bool CommandQueue::start(Carry carry) {
  auto shared = std::make_shared<Shared>();
  shared->carry = std::move(carry);
  // The stop flag is clear before the thread exists: a stop asked for at
  // once is never lost.
  try {
    worker_ = std::thread([shared] { run(shared); });
  } catch (const std::system_error&) {
    return false;
  }
  shared_ = std::move(shared);
  return true;
}

bool CommandQueue::askStop(std::uint32_t boundMs) {
  Shared& s = *shared_;
  std::unique_lock<std::mutex> lock(s.wakeLock);
  s.stop = true;
  s.signalled = true;
  s.wake.notify_all();
  const std::uint32_t deadline = kx::platform::tickCount() + boundMs;
  while (!s.finished) {
    if (kx::platform::tickReached(kx::platform::tickCount(), deadline)) return false;
    s.wake.wait_for(lock, kStopStep);
  }
  return true;
}

bool CommandQueue::stop(std::uint32_t boundMs) {
  if (shared_ == nullptr) return true;
  const bool ended = askStop(boundMs);
  if (ended) {
    worker_.join();
  } else {
    worker_.detach();
  }
  shared_.reset();
  return ended;
}

void CommandQueue::abandon(std::uint32_t boundMs) {
  if (shared_ == nullptr) return;
  askStop(boundMs);
  worker_.detach();
  shared_.reset();
}

void CommandQueue::push(const QueuedCommand& entry) {
  if (shared_ == nullptr) return;
  Shared& s = *shared_;
  if (!s.ring.try_lock_for(50ms)) return;
  const std::size_t next = (s.write + 1) % kSlots;
  const bool added = next != s.read;
  if (added) {
    s.slots[s.write] = entry;
    s.write = next;
  }
  s.ring.unlock();
  if (added) {
    const std::lock_guard<std::mutex> lock(s.wakeLock);
    s.signalled = true;
    s.wake.notify_all();
  }
}

void CommandQueue::discard() {
  if (shared_ == nullptr) return;
  if (!shared_->ring.try_lock_for(50ms)) return;
  shared_->read = shared_->write;
  shared_->ring.unlock();
}

void CommandQueue::run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(s.wakeLock);
      s.wake.wait_for(lock, kIdleWait, [&] { return s.signalled; });
      s.signalled = false;
      if (s.stop) break;
    }
    for (;;) {
      if (!s.ring.try_lock_for(500ms)) break;
      const bool any = s.read != s.write;
      QueuedCommand entry;
      if (any) {
        entry = s.slots[s.read];
        s.read = (s.read + 1) % kSlots;
      }
      s.ring.unlock();
      bool stopping = false;
      {
        const std::lock_guard<std::mutex> lock(s.wakeLock);
        stopping = s.stop;
      }
      if (!any || stopping) break;
      s.carry(entry);
    }
  }
  const std::lock_guard<std::mutex> lock(s.wakeLock);
  s.finished = true;
  s.wake.notify_all();
}

}  // namespace kx::gertecpanel
