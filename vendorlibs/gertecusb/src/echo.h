// The echo of typed characters to the keyboard's own display: a ring the
// key hook fills and one worker thread that empties it. The worker sleeps
// until a byte comes or it is told to stop, so an idle keyboard costs no
// processor time, and it is always stopped and waited for before the
// library can go away.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kx::gertecusb {

class Echo {
 public:
  static constexpr std::size_t kRingSize = 1024;
  using Show = std::function<void(std::uint8_t)>;

  ~Echo();

  // Queues a byte; dropped when 1023 wait.
  void put(std::uint8_t byte);
  void clear();
  std::size_t waiting() const;

  // Starts the worker unless it runs; false when it cannot be started.
  bool start(Show show);
  // The system's error code of the last start that failed.
  int startError() const { return startError_; }
  // Stops the worker and waits for it to end.
  void stop();
  // Tells the worker to end without waiting (where waiting could deadlock:
  // the system's unload notification).
  void abandon();
  bool running() const;

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::uint8_t, kRingSize> ring_{};
  std::size_t read_ = 0;
  std::size_t write_ = 0;
  bool stopping_ = false;
  Show show_;
  int startError_ = 0;
  std::thread worker_;
};

}  // namespace kx::gertecusb
