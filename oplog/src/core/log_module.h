// What every log module answers the same way: its settings read at load and
// written at install, dialog 1, and the log messages served by its table of
// log objects, passed a second time to the mirror table when it mirrors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kx/module_entry.h"
#include "kx/platform/dialog.h"
#include "kx/storeaccess/trace.h"
#include "log_format.h"
#include "log_settings.h"
#include "log_table.h"

namespace kx::oplog {

class LogModule : public kx::module::Module {
 public:
  // The setting that turns mirroring on, or kNeverMirrors.
  static constexpr std::size_t kNeverMirrors = static_cast<std::size_t>(-1);

  // The module's settings and format must be made before this object (a
  // base declared before it) and outlive it.
  LogModule(const char* tag, LogSettings& settings, LogFormat& format,
            const kx::platform::DialogTemplate& dialog, std::size_t mirrorKey)
      : Module(tag),
        settings_(settings),
        dialog_(dialog),
        mirrorKey_(mirrorKey),
        logs_(format, false),
        mirrors_(format, true) {
    // The store channel's steps go to the trace log under the module's tag.
    StoreSetTrace(tag, kx::module::writeTraceLine);
  }

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onFree(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  std::int32_t toTables(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1);

  LogSettings& settings_;
  const kx::platform::DialogTemplate& dialog_;
  const std::size_t mirrorKey_;
  LogTable logs_;
  LogTable mirrors_;
};

}  // namespace kx::oplog
