// A log module's dialog 1: its settings as check boxes.
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"
#include "log_settings.h"

namespace kx::oplog {

// Ok stores the boxes, writes the settings and ends with 1; cancel (the
// Cancelar button or the Escape key) reads the settings back and ends with 0.
class SettingsDialog final : public kx::platform::DialogHandler {
 public:
  explicit SettingsDialog(LogSettings& settings) : settings_(settings) {}
  void onInit(kx::platform::DialogWindow& dialog) override;
  void onCommand(kx::platform::DialogWindow& dialog, std::int32_t id,
                 std::int32_t notification) override;

 private:
  LogSettings& settings_;
};

}  // namespace kx::oplog
