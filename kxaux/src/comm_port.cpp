// Opening, configuring, flushing and closing a port.
#include <cstdio>

#include "comm_internal.h"
#include "kx/platform/errors.h"
#include "trace_sink.h"

namespace kx::kxaux {
namespace {

namespace platform = kx::platform;

constexpr std::uint32_t kMinimumQueue = 128;
constexpr std::uint32_t kWriteTimeoutMs = 5000;

// Time-outs that make every read return at once with what is waiting and
// every write give up after five seconds.
constexpr platform::SerialTimeouts kPortTimeouts = {platform::kReadIntervalNone, 0, 0, 0,
                                                    kWriteTimeoutMs};

std::int32_t refuse(platform::SerialHandle handle, std::int32_t result, const char* what,
                    unsigned number) {
  char line[128];
  std::snprintf(line, sizeof line, "COM%u: %s (erro %u)", number, what,
                static_cast<unsigned>(platform::lastError()));
  traceLine(kTraceTag, line);
  platform::closeSerial(handle);
  return result;
}

}  // namespace
}  // namespace kx::kxaux

using namespace kx::kxaux;
namespace platform = kx::platform;

KXAUX_API std::int32_t KXAUX_CALL KXAUX_OpenComm(std::int32_t portIndex, const char* commString,
                                                 DCB* dcb, std::uint32_t inQueue,
                                                 std::uint32_t outQueue) {
  if (commString != nullptr) {
    DCB parsed{};
    if (KXAUX_BuildCommDCB(commString, &parsed) == 0) {
      traceLine(kTraceTag, "configuracao de porta invalida");
      return KXAUX_COMM_BADSETTINGS;
    }
    if (portIndex < 0) portIndex = parsed.wReserved;
  } else if (portIndex < 0) {
    traceLine(kTraceTag, "porta nao informada");
    return KXAUX_COMM_BADSETTINGS;  // nothing names a port
  }
  const unsigned number = static_cast<unsigned>(portIndex) + 1u;

  char name[24];
  std::snprintf(name, sizeof name, "\\\\.\\COM%u", number);
  const platform::SerialHandle handle = platform::openSerial(name);
  if (handle < 0) return KXAUX_COMM_NOPORT;

  platform::SerialConfig current;
  if (!platform::getSerialConfig(handle, &current)) {
    return refuse(handle, KXAUX_COMM_NOPORT, "configuracao nao lida", number);
  }
  DCB settings{};
  dcbFromConfig(current, &settings);
  if (commString != nullptr) KXAUX_BuildCommDCB(commString, &settings);

  platform::setSerialQueues(handle, inQueue < kMinimumQueue ? kMinimumQueue : inQueue,
                            outQueue < kMinimumQueue ? kMinimumQueue : outQueue);

  settings.fBinary = 1;
  settings.fParity = 1;
  settings.fAbortOnError = 1;
  settings.fOutxCtsFlow = 0;
  settings.fOutxDsrFlow = 0;
  settings.fDtrControl = DTR_CONTROL_DISABLE;  // the library drives DTR and RTS itself
  settings.fRtsControl = RTS_CONTROL_DISABLE;
  settings.fDsrSensitivity = 0;
  settings.fTXContinueOnXoff = 0;
  settings.fNull = 0;
  // A port that keeps other settings than the caller asked for would talk
  // past its device, and one without our time-outs could block a read for
  // ever: both are failures, never a handle.
  if (!platform::setSerialConfig(handle, configFromDcb(settings))) {
    return refuse(handle, KXAUX_COMM_BADSETTINGS, "configuracao recusada pela porta", number);
  }
  if (!platform::setSerialTimeouts(handle, kPortTimeouts)) {
    return refuse(handle, KXAUX_COMM_NOPORT, "tempos recusados pela porta", number);
  }

  platform::escapeSerial(handle, platform::kEscapeSetDtr);
  platform::escapeSerial(handle, platform::kEscapeSetRts);

  settings.wReserved = static_cast<std::uint16_t>(portIndex);
  if (dcb != nullptr) *dcb = settings;
  return handle;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_CloseComm(std::int32_t* port) {
  if (port == nullptr || *port < 0) return 0;
  platform::clearSerialError(*port, nullptr, nullptr);
  platform::purgeSerial(*port, platform::kPurgeTxAbort | platform::kPurgeTxClear);
  platform::clearSerialError(*port, nullptr, nullptr);
  platform::purgeSerial(*port, platform::kPurgeRxAbort | platform::kPurgeRxClear);
  platform::closeSerial(*port);
  *port = -1;
  return 1;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_FlushComm(std::int32_t port, std::int32_t input) {
  if (port < 0) return 0;
  platform::clearSerialError(port, nullptr, nullptr);
  const std::uint32_t flags = input != 0 ? platform::kPurgeRxAbort | platform::kPurgeRxClear
                                         : platform::kPurgeTxAbort | platform::kPurgeTxClear;
  return platform::purgeSerial(port, flags) ? 1 : 0;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_CommNotification(std::int32_t, std::int32_t, std::int32_t,
                                                         std::int32_t, std::int32_t) {
  return 1;
}
