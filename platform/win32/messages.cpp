#include "kx/platform/messages.h"

#include "kx/platform/overrides.h"
#include "kx/platform/win32/win.h"

namespace kx::platform {
namespace {

// Every copy of this code (one per DLL) shares the program's slot when the
// program offers one through the seam; otherwise each keeps its own.
MessageDispatcher* dispatcherSlot() {
  static MessageDispatcher own = nullptr;
  static MessageDispatcher* const slot = [] {
    auto shared = overrideOf(&KxPlatformOverrides::messageDispatcher);
    return shared != nullptr ? shared() : &own;
  }();
  return slot;
}

}  // namespace

bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                 std::intptr_t lParam) {
  if (window == nullptr) {
    return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam) != 0;
  }
  return PostMessageA(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

void postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

bool peekMessage(Message* message, bool remove) {
  MSG msg{};
  if (PeekMessageA(&msg, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE) == 0) return false;
  if (message != nullptr) {
    message->window = msg.hwnd;
    message->message = msg.message;
    message->wParam = msg.wParam;
    message->lParam = msg.lParam;
  }
  return true;
}

// A message posted to the thread has no window procedure to go to; the
// dispatcher, when one is set, takes those. Window messages go to their window.
void dispatchMessage(const Message& message) {
  if (message.window == nullptr) {
    if (MessageDispatcher dispatcher = *dispatcherSlot()) dispatcher(message);
    return;
  }
  MSG msg{};
  msg.hwnd = static_cast<HWND>(message.window);
  msg.message = message.message;
  msg.wParam = message.wParam;
  msg.lParam = message.lParam;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

MessageDispatcher setMessageDispatcher(MessageDispatcher dispatcher) {
  MessageDispatcher* slot = dispatcherSlot();
  const MessageDispatcher previous = *slot;
  *slot = dispatcher;
  return previous;
}

}  // namespace kx::platform
