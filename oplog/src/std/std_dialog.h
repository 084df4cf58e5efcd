// oplogstd's configuration dialog (dialog 1): the three settings as check boxes.
#pragma once
#include "kx/platform/dialog.h"

namespace kx::oplog::stdlog {

extern const kx::platform::DialogTemplate kSettingsTemplate;

}  // namespace kx::oplog::stdlog
