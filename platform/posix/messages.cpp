#include "kx/platform/messages.h"

#include <dlfcn.h>

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "kx/platform/abi.h"

namespace kx::platform {
namespace {

struct ThreadQueue {
  std::deque<Message> posted;
  bool quit = false;
  int exitCode = 0;
};

struct MessageState {
  std::mutex mutex;
  std::map<std::thread::id, ThreadQueue> queues;
  MessageDispatcher dispatcher = nullptr;
};

// Freed with the library or program that holds it, so loading and unloading
// a module many times a day leaves no memory behind.
MessageState& ownState() {
  static MessageState state;
  return state;
}

}  // namespace
}  // namespace kx::platform

// Exported by executables built with their symbols exported, so that every
// copy of the platform layer in the process (modules included) shares it.
extern "C" KX_EXPORT void* kx_platform_message_state() { return &kx::platform::ownState(); }

namespace kx::platform {
namespace {

MessageState& state() {
  static MessageState* const shared = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "kx_platform_message_state");
    if (symbol == nullptr) return &ownState();
    auto provider = reinterpret_cast<void* (*)()>(symbol);
    return static_cast<MessageState*>(provider());
  }();
  return *shared;
}

}  // namespace

bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                 std::intptr_t lParam) {
  MessageState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queues[std::this_thread::get_id()].posted.push_back(Message{window, message, wParam, lParam});
  return true;
}

void postQuitMessage(int exitCode) {
  MessageState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ThreadQueue& q = s.queues[std::this_thread::get_id()];
  q.quit = true;
  q.exitCode = exitCode;
}

bool peekMessage(Message* message, bool remove) {
  MessageState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.queues.find(std::this_thread::get_id());
  if (it == s.queues.end()) return false;
  ThreadQueue& q = it->second;
  if (!q.posted.empty()) {
    if (message != nullptr) *message = q.posted.front();
    if (remove) q.posted.pop_front();
    return true;
  }
  if (q.quit) {
    if (message != nullptr) {
      *message = Message{nullptr, kWmQuit, static_cast<std::uintptr_t>(q.exitCode), 0};
    }
    if (remove) q.quit = false;
    return true;
  }
  s.queues.erase(it);  // threads come and go; keep only queues that hold something
  return false;
}

void dispatchMessage(const Message& message) {
  MessageDispatcher dispatcher = nullptr;
  {
    MessageState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    dispatcher = s.dispatcher;
  }
  // Outside the lock: a handler may post or pump messages itself.
  if (dispatcher != nullptr) dispatcher(message);
}

MessageDispatcher setMessageDispatcher(MessageDispatcher dispatcher) {
  MessageState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  MessageDispatcher previous = s.dispatcher;
  s.dispatcher = dispatcher;
  return previous;
}

}  // namespace kx::platform
