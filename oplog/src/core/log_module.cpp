#include "log_module.h"

#include "settings_dialog.h"

namespace kx::oplog {

std::int32_t LogModule::onLoad(std::uint32_t) {
  settings_.read();
  return 1;
}

// Answered by the driver id's log: 0, or -1 when it has none.
std::int32_t LogModule::onFree(std::uint32_t driverId) { return toTables(driverId, DM_FREE, 0); }

// Dialog 1, owned by the window in the low 16 bits of p1.
std::int32_t LogModule::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  SettingsDialog dialog(settings_);
  return static_cast<std::int32_t>(
      kx::platform::runDialog(dialog_, dialog, kx::module::ownerWindow(parentWindow)));
}

std::int32_t LogModule::onInstall(std::uint32_t) {
  settings_.write();
  return 1;
}

std::optional<std::int32_t> LogModule::onMessage(const kx::module::Message& m) {
  return toTables(m.driverId, m.message, m.p1);
}

// With mirroring on, the mirror objects get every message a second time
// (but the two that only report); their answer is not the caller's, though
// a block the message fills ends up holding the mirror's values.
std::int32_t LogModule::toTables(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1) {
  const std::int32_t result = logs_.handle(driverId, message, p1);
  if (settings_.on(mirrorKey_) && message != DrvLOG_Estado && message != DrvLOG_Valida) {
    mirrors_.handle(driverId, message, p1);
  }
  return result;
}

}  // namespace kx::oplog
