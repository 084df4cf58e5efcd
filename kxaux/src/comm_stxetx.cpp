// Framed blocks: STX, the data, ETX and a check byte (start value XOR every
// data byte), answered by ACK when the check matches and NAK when not.
#include <cstring>

#include "comm_internal.h"
#include "comm_receive_budget.h"

using namespace kx::kxaux;

namespace {

constexpr int kTries = 3;

enum class Try { kAcknowledged, kNoAnswer, kFailed };

Try sendOnce(std::int32_t port, const std::uint8_t* data, std::size_t length, std::uint8_t lrc,
             std::uint32_t timeoutMs, std::uint32_t flags) {
  if (KXAUX_SendCommChar(port, kStx) == 0) return Try::kFailed;
  // A byte that did not go out ends the try: closing the frame anyway could
  // hand the device a shortened block whose check still matches.
  for (std::size_t i = 0; i < length; ++i) {
    if (KXAUX_PostCommChar(port, data[i]) == 0) return Try::kFailed;
  }
  if (KXAUX_PostCommChar(port, kEtx) == 0 || KXAUX_PostCommChar(port, lrc) == 0) {
    return Try::kFailed;
  }
  if (KXAUX_WaitOutQueEmpty(port, timeoutMs) == 0) return Try::kFailed;
  if ((flags & KXAUX_STXETX_NOACK) != 0) return Try::kAcknowledged;
  const std::int32_t answer = KXAUX_GetCommCharWait(port, timeoutMs);
  if (answer == kAck) return Try::kAcknowledged;
  return answer < 0 ? Try::kNoAnswer : Try::kFailed;
}

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendSTXETX(std::int32_t port, const char* data,
                                                   std::int32_t length, std::uint8_t* lrcInOut,
                                                   std::uint32_t timeoutMs, std::uint32_t flags) {
  if (port < 0 || data == nullptr || length < 0) return -2;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  const std::size_t count = length != 0 ? static_cast<std::size_t>(length) : std::strlen(data);
  std::uint8_t lrc = lrcInOut != nullptr ? *lrcInOut : 0;
  for (std::size_t i = 0; i < count; ++i) lrc ^= bytes[i];
  if (lrcInOut != nullptr) *lrcInOut = lrc;

  Try last = Try::kFailed;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    last = sendOnce(port, bytes, count, lrc, timeoutMs, flags);
    if (last == Try::kAcknowledged) return 0;
    KXAUX_FlushComm(port, 0);
    KXAUX_FlushComm(port, 1);
  }
  return last == Try::kNoAnswer ? -1 : -2;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ReceiveSTXETX(std::int32_t port, char* buffer,
                                                      std::int32_t maximum, std::uint8_t* lrcInOut,
                                                      std::uint32_t timeoutMs,
                                                      std::uint32_t flags) {
  if (port < 0 || buffer == nullptr || maximum < 0) return -2;
  const std::uint8_t start = lrcInOut != nullptr ? *lrcInOut : 0;
  ReceiveBudget budget(stxEtxReceiveBudget(maximum));
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::uint8_t check = start;
    std::int32_t count = 0;
    bool begun = false;
    for (;;) {
      const std::int32_t c = KXAUX_GetCommCharWait(port, timeoutMs);
      if (c < 0 || !budget.take()) {
        buffer[count] = '\0';
        return -1;
      }
      if (c == kStx) {
        // A later STX starts the block again; the check keeps what came before.
        begun = true;
        count = 0;
        continue;
      }
      if (!begun) continue;  // noise before the block, an early ETX included
      if (c == kEtx) break;
      check ^= static_cast<std::uint8_t>(c);
      if (count < maximum) buffer[count++] = static_cast<char>(c);
    }
    buffer[count] = '\0';
    const std::int32_t received = KXAUX_GetCommCharWait(port, timeoutMs);
    if (received >= 0 && !budget.take()) return -1;
    if (lrcInOut != nullptr) *lrcInOut = received < 0 ? 0xFF : static_cast<std::uint8_t>(received);
    if (received >= 0 && static_cast<std::uint8_t>(received) == check) {
      if ((flags & KXAUX_STXETX_NOACK) == 0) KXAUX_SendCommChar(port, kAck);
      return count;
    }
    if ((flags & KXAUX_STXETX_NOACK) != 0) return -2;
    // The last refusal is acknowledged so the device stops sending it.
    KXAUX_SendCommChar(port, attempt == kTries - 1 ? kAck : kNak);
  }
  return -2;
}
