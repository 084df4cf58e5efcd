// A log module's dialog 1: its settings as check boxes.
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"
#include "log_settings.h"

namespace kx::oplog {

// The frame of a log module's dialog 1 around its check boxes: the product
// line and the format's name on top, the version and the buttons below.
inline constexpr kx::platform::DialogControl kProductLine = {
    -1,
    kx::platform::ControlKind::kStatic,
    "Controlador de Gravação de Log de Operações do Terminal de Venda",
    8,
    6,
    224,
    8,
    kx::platform::kCtlCenter};
constexpr kx::platform::DialogControl formatLine(const char* name) {
  return {-1, kx::platform::ControlKind::kStatic, name, 8, 16, 224, 8, kx::platform::kCtlCenter};
}
constexpr kx::platform::DialogControl versionLine(const char* version) {
  return {-1, kx::platform::ControlKind::kStatic, version, 8, 82, 100, 8, 0};
}
inline constexpr kx::platform::DialogControl kOkButton = {
    kx::platform::kIdOk,
    kx::platform::ControlKind::kDefaultButton,
    "Ok",
    126,
    78,
    50,
    14,
    kx::platform::kCtlGroup | kx::platform::kCtlTabStop};
inline constexpr kx::platform::DialogControl kCancelButton = {
    kx::platform::kIdCancel,  kx::platform::ControlKind::kButton, "Cancelar", 182, 78, 50, 14,
    kx::platform::kCtlTabStop};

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
