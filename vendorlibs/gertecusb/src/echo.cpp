/*
 * Hands bytes from put to a callback on a worker thread, through a fixed ring under one mutex.
 * start stores the callback and launches run, which sleeps until a byte waits and takes one at a
 * time. stop and abandon raise the same flag and wake the worker, which then leaves queued bytes
 * unshown.
 */
#include "echo.h"

#include "kx/platform/clock.h"

namespace kx::gertecusb {

Echo::~Echo() { abandon(); }

void Echo::put(std::uint8_t byte) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // One slot stays free, since equal positions mean empty: with read_ 0 and write_ 1023, the
    // byte is dropped.
    const std::size_t next = (write_ + 1) % kRingSize;
    if (next == read_) return;  // full
    ring_[write_] = byte;
    write_ = next;
  }
  wake_.notify_one();
}

void Echo::clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  read_ = write_ = 0;
}

std::size_t Echo::waiting() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return (write_ + kRingSize - read_) % kRingSize;
}

bool Echo::start(Show show) {
  if (worker_.joinable()) return true;
  {
    // Cleared before the thread exists, so a stop asked for at once is
    // never lost.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    show_ = std::move(show);
  }
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    startError_ = e.code().value();
    return false;
  }
  return true;
}

void Echo::stop() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A thread cannot join itself, so a stop from inside the callback detaches.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

void Echo::abandon() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.detach();
}

bool Echo::running() const { return worker_.joinable(); }

void Echo::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || read_ != write_; });
    if (stopping_) return;
    const std::uint8_t byte = ring_[read_];
    read_ = (read_ + 1) % kRingSize;
    Show show = show_;
    // The callback runs unlocked, so a slow display never blocks put.
    lock.unlock();
    show(byte);
    kx::platform::sleepMs(2);
    lock.lock();
  }
}

}  // namespace kx::gertecusb
