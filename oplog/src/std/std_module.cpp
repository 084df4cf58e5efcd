#include "std_module.h"

namespace kx::oplog::stdlog {

std::int32_t StdLogModule::serve(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1,
                                 DRVPARAM) {
  switch (message) {
    case DM_LOAD:
      if (instance_ == 0) instance_ = p1;
      settings_ = readSettings();
      return 1;
    case DM_OPEN:
    case DM_CLOSE:
    case DM_REMOVE:
      return 1;
    case DM_CONFIGURE:
      return -1;
    case DM_INSTALL:
      writeSettings(settings_);
      return 1;
    default:
      return toTables(driverId, message, p1);
  }
}

// With mirroring on, the mirror objects get every message a second time
// (but the two that only report); their answer is not the caller's, though
// a block the message fills ends up holding the mirror's values.
std::int32_t StdLogModule::toTables(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1) {
  const std::int32_t result = logs_.handle(driverId, message, p1);
  if (settings_.mirror && message != DrvLOG_Estado && message != DrvLOG_Valida) {
    mirrors_.handle(driverId, message, p1);
  }
  return result;
}

}  // namespace kx::oplog::stdlog
