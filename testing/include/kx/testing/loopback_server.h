// The listening side the test kit's network stand-ins share: a free port on
// the loopback interface, a thread for each connection, and connections
// refused for a while on request (the listener closed, its port kept).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kx/platform/socket.h"

namespace kx::testing {

// Connection: default-constructible, with a `socket` member the server fills
// in. The server owns every connection until it goes, so the owner may keep
// pointers to them.
template <class Connection>
class LoopbackServer {
 public:
  using Serve = std::function<void(Connection* connection)>;

  // Listens at once; `serve` runs on each connection's own thread.
  explicit LoopbackServer(Serve serve) : serve_(std::move(serve)) {
    kx::platform::socketsStartup();
    listener_ = kx::platform::tcpListen(kx::platform::kLoopbackIpv4, 0, &port_);
    listening_ = listener_ != kx::platform::kInvalidSocket;
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~LoopbackServer() {
    stop();
    for (auto& c : live_) kx::platform::socketClose(c->socket);
    kx::platform::socketClose(listener_);
    kx::platform::socketsCleanup();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Ends every connection and waits for all threads. The connections, their
  // sockets still open, stay for the owner's last look (connectionsAfterStop).
  void stop() {
    stop_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& c : live_) kx::platform::socketShutdown(c->socket);
    }
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  const std::vector<std::unique_ptr<Connection>>& connectionsAfterStop() const { return live_; }

  std::uint16_t port() const { return port_; }
  // Connections accepted so far.
  int connections() const { return connections_.load(); }
  // True once the server goes: a connection's thread ends its work.
  const std::atomic<bool>& stopping() const { return stop_; }

  // Closes (or opens again) the listener, and returns once that is done.
  void refuseConnections(bool refuse) {
    std::unique_lock<std::mutex> lock(mutex_);
    refuse_ = refuse;
    listenerChanged_.wait(lock, [&] { return listening_ == !refuse || stop_; });
  }

  // Exactly n bytes, or false when the peer left or the server stops.
  bool receive(kx::platform::SocketHandle s, std::uint8_t* p, std::size_t n) const {
    std::size_t got = 0;
    while (got < n) {
      if (stop_) return false;
      const std::int32_t r = kx::platform::socketRecv(s, p + got, n - got, kPollMs, false);
      if (r < 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }

  static bool send(kx::platform::SocketHandle s, const std::uint8_t* p, std::size_t n) {
    return n == 0 || kx::platform::socketSend(s, p, n, nullptr, 0, kSendTimeoutMs);
  }

  // A peer's own delay, cut short when the server stops.
  void pause(std::int32_t ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  static constexpr std::uint32_t kPollMs = 20;
  static constexpr std::uint32_t kSendTimeoutMs = 5000;

  void acceptLoop() {
    namespace plat = kx::platform;
    while (!stop_) {
      {
        // Only this thread opens and closes the listener.
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse_ && listening_) {
          plat::socketClose(listener_);
          listener_ = plat::kInvalidSocket;
          listening_ = false;
        } else if (!refuse_ && !listening_) {
          std::uint16_t bound = 0;
          listener_ = plat::tcpListen(plat::kLoopbackIpv4, port_, &bound);
          listening_ = listener_ != plat::kInvalidSocket;
        }
        listenerChanged_.notify_all();
      }
      if (!listening_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        continue;
      }
      const plat::SocketHandle s = plat::tcpAccept(listener_, kPollMs);
      if (s == plat::kInvalidSocket) continue;
      ++connections_;
      auto connection = std::make_unique<Connection>();
      connection->socket = s;
      Connection* raw = connection.get();
      std::lock_guard<std::mutex> lock(mutex_);
      live_.push_back(std::move(connection));
      threads_.emplace_back([this, raw] { serve_(raw); });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    listenerChanged_.notify_all();
  }

  Serve serve_;
  std::uint16_t port_ = 0;
  kx::platform::SocketHandle listener_ = kx::platform::kInvalidSocket;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refuse_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::condition_variable listenerChanged_;
  bool listening_ = false;
  std::vector<std::unique_ptr<Connection>> live_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace kx::testing
