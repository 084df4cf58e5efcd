// Plain blocks closed by a terminator byte.
#include <cstring>

#include "comm_internal.h"
#include "comm_receive_budget.h"

using namespace kx::kxaux;

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendBlock(std::int32_t port, const char* data,
                                                  std::int32_t length, std::int32_t terminator,
                                                  std::uint32_t timeoutMs) {
  if (port < 0 || data == nullptr || length < 0) return -2;
  const std::size_t count = length != 0 ? static_cast<std::size_t>(length) : std::strlen(data);
  for (std::size_t i = 0; i < count; ++i) {
    if (KXAUX_PostCommChar(port, static_cast<std::uint8_t>(data[i])) == 0) return -2;
  }
  if (KXAUX_WaitOutQueEmpty(port, timeoutMs) == 0) return -2;
  if (terminator >= 0 && KXAUX_SendCommChar(port, terminator) == 0) return -2;
  return 0;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ReceiveBlock(std::int32_t port, char* buffer,
                                                     std::int32_t maximum, std::int32_t terminator,
                                                     std::uint32_t timeoutMs) {
  if (port < 0 || buffer == nullptr || maximum < 0) return -1;
  ReceiveBudget budget(blockReceiveBudget(maximum));
  std::int32_t count = 0;
  for (;;) {
    if (terminator < 0 && count >= maximum) break;
    const std::int32_t c = KXAUX_GetCommCharWait(port, timeoutMs);
    if (c < 0 || !budget.take()) {
      buffer[count] = '\0';
      return -1;
    }
    if (terminator >= 0 && c == (terminator & 0xFF)) break;
    // Past the maximum the line is read on to its terminator and dropped.
    if (count < maximum) buffer[count++] = static_cast<char>(c);
  }
  buffer[count] = '\0';
  return count;
}
