#include "std_module.h"

#include "std_dialog.h"

namespace kx::oplog::stdlog {

std::int32_t StdLogModule::onLoad(std::uint32_t) {
  settings_ = readSettings();
  return 1;
}

// Answered by the driver id's log: 0, or -1 when it has none.
std::int32_t StdLogModule::onFree(std::uint32_t driverId) { return toTables(driverId, DM_FREE, 0); }

// Dialog 1, owned by the window in the low 16 bits of p1.
std::int32_t StdLogModule::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  SettingsDialog dialog(settings_);
  return static_cast<std::int32_t>(
      kx::platform::runDialog(kSettingsTemplate, dialog, kx::module::ownerWindow(parentWindow)));
}

std::int32_t StdLogModule::onInstall(std::uint32_t) {
  writeSettings(settings_);
  return 1;
}

std::optional<std::int32_t> StdLogModule::onMessage(const kx::module::Message& m) {
  return toTables(m.driverId, m.message, m.p1);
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
