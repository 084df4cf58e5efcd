// The tick counter, the message-pumping deadline check and the plain pause.
#include "kx/kxaux/time.h"

#include "kx/platform/clock.h"
#include "kx/platform/messages.h"

namespace platform = kx::platform;

namespace {

// A deadline lies strictly before `now`. Ticks wrap every 49.7 days, so only
// their difference means anything.
bool deadlinePassed(std::uint32_t deadline) {
  return deadline != 0 && platform::tickDiff(platform::tickCount(), deadline) > 0;
}

}  // namespace

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetCurrentTime() { return platform::tickCount(); }

KXAUX_API std::int32_t KXAUX_CALL KXAUX_Yield(std::uint32_t* deadline, std::int32_t set) {
  std::uint32_t none = 0;
  if (deadline == nullptr) deadline = &none;
  if (set != 0) {
    if (*deadline != 0) {
      const std::uint32_t end = platform::tickCount() + *deadline;
      // 0 would read as "no deadline": a wait that ends on the wrap ends a tick later.
      *deadline = end != 0 ? end : 1;
    }
    return 0;
  }
  if (deadlinePassed(*deadline)) return 1;
  platform::Message message;
  while (platform::peekMessage(&message, true)) {
    if (message.message == platform::kWmQuit) {
      // The host's own loop must still see it, or the program never ends.
      platform::postQuitMessage(static_cast<int>(message.wParam));
      return deadlinePassed(*deadline) ? 1 : 0;
    }
    platform::dispatchMessage(message);
    if (deadlinePassed(*deadline)) return 1;
  }
  return 0;
}

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_Wait(std::uint32_t milliseconds) {
  const std::uint32_t start = platform::tickCount();
  for (;;) {
    const std::uint32_t now = platform::tickCount();
    if (now - start >= milliseconds) return now;
  }
}
