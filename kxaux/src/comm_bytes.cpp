// Single bytes in and out, and waiting for the output queue.
#include "comm_internal.h"
#include "kx/platform/errors.h"

namespace kx::kxaux {
namespace {
std::uint32_t lastError = 0;
}

void rememberSerialError(std::uint32_t code) { lastError = code; }
std::uint32_t lastSerialError() { return lastError; }

}  // namespace kx::kxaux

using namespace kx::kxaux;
namespace platform = kx::platform;

namespace {

constexpr std::uint32_t kSendDrainMs = 1000;

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetCommChar(std::int32_t port) {
  if (port < 0) return -1;
  std::uint8_t byte = 0;
  std::uint32_t done = 0;
  if (!platform::readSerial(port, &byte, 1, &done)) {
    rememberSerialError(platform::lastError());
    return -1;
  }
  return done == 1 ? byte : -1;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetCommCharWait(std::int32_t port,
                                                        std::uint32_t timeoutMs) {
  const std::uint32_t start = platform::tickCount();
  for (;;) {
    const std::int32_t c = KXAUX_GetCommChar(port);
    if (c >= 0) return c;
    if (spanElapsed(start, timeoutMs)) return -1;
  }
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_PostCommChar(std::int32_t port, std::int32_t byte) {
  if (port < 0) return 0;
  const auto b = static_cast<std::uint8_t>(byte);
  std::uint32_t done = 0;
  if (!platform::writeSerial(port, &b, 1, &done)) {
    rememberSerialError(platform::lastError());
    return 0;
  }
  if (done != 1) {
    rememberSerialError(platform::kErrTimeout);
    return 0;
  }
  return 1;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_WaitOutQueEmpty(std::int32_t port,
                                                        std::uint32_t timeoutMs) {
  const std::uint32_t start = platform::tickCount();
  for (;;) {
    platform::SerialQueues queues;
    if (platform::clearSerialError(port, nullptr, &queues) && queues.outQueue == 0) return 1;
    if (spanElapsed(start, timeoutMs)) return 0;
  }
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendCommChar(std::int32_t port, std::int32_t byte) {
  return KXAUX_WaitOutQueEmpty(port, kSendDrainMs) != 0 && KXAUX_PostCommChar(port, byte) != 0 &&
                 KXAUX_WaitOutQueEmpty(port, kSendDrainMs) != 0
             ? 1
             : 0;
}
