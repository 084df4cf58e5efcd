#include "kx/testing/fake_desktop.h"

#include <chrono>
#include <future>
#include <thread>

#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

FakeDesktop* installed = nullptr;

std::uint32_t opRegister(const char* name) {
  return installed != nullptr ? installed->registerMessage(name) : 0;
}
void opBroadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::uint32_t timeoutMs) {
  if (installed != nullptr) installed->broadcast(message, wParam, lParam, timeoutMs);
}

const KxWindowBroadcast kDesktop = {sizeof(KxWindowBroadcast), opRegister, opBroadcast};

// How long, in real time, a receiver on another thread is given at most
// when the sender asked for no limit: long enough for any sound answer,
// short enough that a deadlock fails the test instead of hanging it.
constexpr auto kDeadlockLimit = std::chrono::seconds(5);

}  // namespace

FakeDesktop::FakeDesktop() : previous_(installed) { installed = this; }

FakeDesktop::~FakeDesktop() { installed = previous_; }

FakeDesktop* FakeDesktop::current() { return installed; }

const KxWindowBroadcast* FakeDesktop::route() { return installed != nullptr ? &kDesktop : nullptr; }

void FakeDesktop::addWindow(Receiver kind, Handler handler) {
  const std::lock_guard<std::mutex> lock(mutex_);
  windows_.push_back(Window{kind, std::move(handler)});
}

std::vector<SentMessage> FakeDesktop::sent() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

int FakeDesktop::stalledSends() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stalled_;
}

int FakeDesktop::unansweredSends() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return unanswered_;
}

std::uint32_t FakeDesktop::idOf(const std::string& name) { return registerMessage(name.c_str()); }

std::uint32_t FakeDesktop::registerMessage(const char* name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto [it, added] = ids_.emplace(name, 0);
  if (added) it->second = 0xC100u + static_cast<std::uint32_t>(ids_.size());
  return it->second;
}

void FakeDesktop::broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::uint32_t timeoutMs) {
  const SentMessage sent{message, wParam, lParam, timeoutMs};
  std::vector<Window> windows;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    sent_.push_back(sent);
    windows = windows_;
  }
  for (const Window& w : windows) {
    switch (w.kind) {
      case Receiver::kSameThread:
        if (w.handler) w.handler(sent);
        break;
      case Receiver::kHung:
        if (timeoutMs == 0 || timeoutMs == 0xFFFFFFFFu) {
          const std::lock_guard<std::mutex> lock(mutex_);
          ++stalled_;
        }
        break;
      case Receiver::kOtherThread: {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> answered = done->get_future();
        std::thread([handler = w.handler, sent, done] {
          if (handler) handler(sent);
          done->set_value();
        }).detach();
        if (answered.wait_for(kDeadlockLimit) != std::future_status::ready) {
          const std::lock_guard<std::mutex> lock(mutex_);
          ++unanswered_;
        }
        break;
      }
    }
  }
}

}  // namespace kx::testing
