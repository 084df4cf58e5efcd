// Registered window messages and messages sent to every top-level window
// (RegisterWindowMessageA, SendMessageTimeoutA to HWND_BROADCAST).
//
// The POSIX backend has no desktop: names get ids of their own in the
// process (from 0xC000, as Windows gives them) and a broadcast reaches no
// window. Tests replace both through the seam in overrides.h
// (windowBroadcast).
#pragma once
#include <cstdint>

namespace kx::platform {

// The id of the message registered under `name`; 0 on failure.
std::uint32_t registerWindowMessage(const char* name);
// Sends to every top-level window, waiting at most `timeoutMs` for each and
// skipping a window that does not answer (a hung one) without waiting.
void broadcastMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                      std::uint32_t timeoutMs);

}  // namespace kx::platform
