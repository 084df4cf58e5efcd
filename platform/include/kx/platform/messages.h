// Posted window messages with Win32 semantics: PostMessage, PostQuitMessage,
// PeekMessage, TranslateMessage and DispatchMessage on the calling thread's
// queue.
//
// The POSIX backend keeps one queue per thread in a process-wide object that
// every copy of the platform layer shares when the executable exports its
// platform symbols (test programs do; a UI program that pumps messages for
// its modules should too). WM_QUIT is not queued but flagged, and is seen
// only once the thread's posted messages are used up, as on Windows. With no
// windows of its own, a dispatched message goes to the process's dispatcher
// (set by UI code or tests), if any.
#pragma once
#include <cstdint>

namespace kx::platform {

using WindowHandle = void*;

struct Message {
  WindowHandle window = nullptr;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmUser = 0x0400;

// PostMessage; a null window posts to the calling thread (PostThreadMessage).
bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                 std::intptr_t lParam);
// PostQuitMessage: the next peek that finds no posted message returns WM_QUIT
// with the exit code as wParam.
void postQuitMessage(int exitCode);
// PeekMessage(NULL, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE).
bool peekMessage(Message* message, bool remove);
// TranslateMessage followed by DispatchMessage.
void dispatchMessage(const Message& message);

// POSIX only: who receives dispatched messages (null: nobody). Returns the
// previous dispatcher.
using MessageDispatcher = void (*)(const Message& message);
MessageDispatcher setMessageDispatcher(MessageDispatcher dispatcher);

}  // namespace kx::platform
