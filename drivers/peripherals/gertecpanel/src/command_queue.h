// The display commands waiting for the worker thread, and the worker that
// carries them out, so that a slow keyboard never holds up the checkout.
//
// The worker's state lives in a shared block the thread keeps too: when a
// call into the keyboard library never returns, the block (and the library
// the driver then keeps loaded) stays valid for the thread however the
// driver goes on.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kx::gertecpanel {

enum class Command : std::uint8_t { kPosition = 1, kText = 2, kClear = 3 };

struct QueuedCommand {
  Command command = Command::kClear;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::array<char, 81> text{};
};

class CommandQueue {
 public:
  static constexpr std::size_t kSlots = 100;
  using Carry = std::function<void(const QueuedCommand&)>;

  // Starts the worker; false when it cannot be started.
  bool start(Carry carry);
  // Stops the worker and waits for it at most `boundMs` (on the platform's
  // tick counter); false when it did not end by then (it is then left to end
  // by itself).
  bool stop(std::uint32_t boundMs);
  // The same, from the library's unload notification: there a thread cannot
  // end until the notification returns, so it is waited for only until it
  // has left its loop, never joined.
  void abandon(std::uint32_t boundMs);
  bool running() const { return shared_ != nullptr; }

  // Queues a command; dropped when the queue is busy for 50 ms or full.
  void push(const QueuedCommand& entry);
  // Drops the waiting commands (when the queue is free within 50 ms).
  void discard();

 private:
  struct Shared {
    std::timed_mutex ring;
    std::array<QueuedCommand, kSlots> slots{};
    std::size_t read = 0;
    std::size_t write = 0;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool signalled = false;
    bool stop = false;
    bool finished = false;
    Carry carry;
  };
  static void run(const std::shared_ptr<Shared>& shared);
  // Raises the stop flag and waits until the worker has left its loop or
  // `boundMs` passed; true when it left.
  bool askStop(std::uint32_t boundMs);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace kx::gertecpanel
