// oplogbo: the back-office log module, mirroring when Espelhar is on.
#pragma once
#include "bo_format.h"
#include "bo_settings.h"
#include "kx/platform/dialog.h"
#include "log_module.h"

namespace kx::oplog::bolog {

extern const kx::platform::DialogTemplate kSettingsTemplate;

// Made before the module that serves them.
struct BoLogParts {
  LogSettings settings{kSettingsSection, kSettingKeys};
  BoFormat format{settings};
};

class BoLogModule final : private BoLogParts, public LogModule {
 public:
  BoLogModule()
      : LogModule("OLBO", BoLogParts::settings, BoLogParts::format, kSettingsTemplate, kMirror) {}
};

}  // namespace kx::oplog::bolog
