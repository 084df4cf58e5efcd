// oplogstd: the standard log module, mirroring when Espelhar is on.
#pragma once
#include "log_module.h"
#include "std_dialog.h"
#include "std_format.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {

// Made before the module that serves them.
struct StdLogParts {
  LogSettings settings{kSettingsSection, kSettingKeys};
  StdFormat format{settings};
};

class StdLogModule final : private StdLogParts, public LogModule {
 public:
  StdLogModule()
      : LogModule("OLSD", StdLogParts::settings, StdLogParts::format, kSettingsTemplate, kMirror) {}
};

}  // namespace kx::oplog::stdlog
