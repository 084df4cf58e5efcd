// oplogstd's configuration dialog (dialog 1): the three settings as check boxes.
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {

extern const kx::platform::DialogTemplate kSettingsTemplate;

// Ok stores the boxes, writes the settings and ends with 1; cancel reads the
// settings back and ends with 0.
class SettingsDialog final : public kx::platform::DialogHandler {
 public:
  explicit SettingsDialog(Settings& settings) : settings_(settings) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id,
                 std::int32_t notification) override;

 private:
  Settings& settings_;
};

}  // namespace kx::oplog::stdlog
