// The desktop's top-level windows for tests. While it lives, registered
// window messages and broadcasts of the process reach it. Each receiver
// answers on the test thread, on a thread of its own (the sender waits for
// it, at most the send's time-out), or not at all (a hung window: a send
// without a time-out would wait for ever; one with a time-out skips it).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct KxWindowBroadcast;

namespace kx::testing {

struct SentMessage {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::uint32_t timeoutMs;
};

class FakeDesktop {
 public:
  enum class Receiver { kSameThread, kOtherThread, kHung };
  using Handler = std::function<void(const SentMessage&)>;

  FakeDesktop();
  ~FakeDesktop();
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  static FakeDesktop* current();
  static const KxWindowBroadcast* route();

  void addWindow(Receiver kind, Handler handler = {});

  std::vector<SentMessage> sent() const;
  // Sends that would have waited for ever on a hung window.
  int stalledSends() const;
  // Receivers on other threads that did not answer within the time-out.
  int unansweredSends() const;
  std::uint32_t idOf(const std::string& name);

  // Used by the seam.
  std::uint32_t registerMessage(const char* name);
  void broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::uint32_t timeoutMs);

 private:
  struct Window {
    Receiver kind;
    Handler handler;
  };
  mutable std::mutex mutex_;
  std::vector<Window> windows_;
  std::map<std::string, std::uint32_t> ids_;
  std::vector<SentMessage> sent_;
  int stalled_ = 0;
  int unanswered_ = 0;
  FakeDesktop* previous_;
};

}  // namespace kx::testing
