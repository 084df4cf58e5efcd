#include "settings_dialog.h"

namespace kx::oplog {

void SettingsDialog::onInit(kx::platform::DialogWindow& dialog) {
  const auto keys = settings_.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) dialog.setChecked(keys[i].box, settings_.on(i));
}

void SettingsDialog::onCommand(kx::platform::DialogWindow& dialog, std::int32_t id, std::int32_t) {
  if (id == kx::platform::kIdOk) {
    const auto keys = settings_.keys();
    for (std::size_t i = 0; i < keys.size(); ++i) settings_.set(i, dialog.isChecked(keys[i].box));
    settings_.write();
    dialog.end(1);
  } else if (id == kx::platform::kIdCancel) {
    settings_.read();
    dialog.end(0);
  }
}

}  // namespace kx::oplog
