// Modem status and the DTR/RTS lines.
#include "comm_internal.h"

namespace platform = kx::platform;

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetCommStatus(std::int32_t port) {
  std::uint32_t status = 0;
  // A port that cannot report its lines shows none on.
  if (port < 0 || !platform::serialModemStatus(port, &status)) return 0;
  return status;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_IsTerminalReady(std::int32_t port) {
  return (KXAUX_GetCommStatus(port) & (MS_CTS_ON | MS_DSR_ON)) != 0 ? 1 : 0;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SetCommDtrRts(std::int32_t port, std::int32_t dtr,
                                                      std::int32_t rts) {
  if (dtr >= 0) {
    platform::escapeSerial(port, dtr != 0 ? platform::kEscapeSetDtr : platform::kEscapeClrDtr);
  }
  if (rts < 0) return rts;
  return platform::escapeSerial(port, rts != 0 ? platform::kEscapeSetRts : platform::kEscapeClrRts)
             ? 1
             : 0;
}
