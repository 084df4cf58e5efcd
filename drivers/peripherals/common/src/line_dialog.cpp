/*
 * Turns the clicks and selection changes of a line settings dialog into calls on the driver. OK
 * takes the fields before the driver writes its settings; Cancel does neither. Commands not
 * handled here go to onOwnCommand().
 */
#include "kx/peripherals/line_dialog.h"

namespace kx::peripherals {

void LineDialog::onCommand(platform::DialogWindow& d, std::int32_t id, std::int32_t notification) {
  if (id == platform::kIdOk) {
    takeFields(d);
    driver_.writeSettings();
    d.end(1);
  } else if (id == platform::kIdCancel) {
    d.end(0);
  } else if (id == kDataBitsCombo && notification == platform::kNotifySelChange) {
    dataBitsChanged(d);
  } else if (id == kAboutButton && aboutTitle_ != nullptr) {
    showAbout(d, aboutTitle_);
  } else {
    onOwnCommand(d, id);
  }
}

std::int32_t LineDialog::run(const platform::DialogTemplate& dialogTemplate,
                             DRVPARAM parentWindow) {
  return platform::runDialog(dialogTemplate, *this, module::ownerWindow(parentWindow)) == 1 ? 1 : 0;
}

}  // namespace kx::peripherals
