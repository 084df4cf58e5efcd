// oploggen: the generic log module (never mirrors).
#pragma once
#include "gen_format.h"
#include "gen_settings.h"
#include "kx/platform/dialog.h"
#include "log_module.h"

namespace kx::oplog::genlog {

extern const kx::platform::DialogTemplate kSettingsTemplate;

// Made before the module that serves them.
struct GenLogParts {
  LogSettings settings{kSettingsSection, kSettingKeys};
  GenFormat format{settings};
};

class GenLogModule final : private GenLogParts, public LogModule {
 public:
  GenLogModule()
      : LogModule("OLGN", GenLogParts::settings, GenLogParts::format, kSettingsTemplate,
                  kNeverMirrors) {}
};

}  // namespace kx::oplog::genlog
