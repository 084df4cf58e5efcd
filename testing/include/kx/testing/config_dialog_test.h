// A fiscal driver's configuration entry under a dialog script, as a
// technician drives it: dialog 1 runs the given steps, the settings are read
// back from korvanix.ini and the message boxes it showed are looked up.
//
//   class DialogsTest : public kx::testing::ConfigDialogTest<Fs345Test> {};
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "kx/testing/dialog_script.h"

namespace kx::testing {

template <class DriverTest>
class ConfigDialogTest : public DriverTest {
 protected:
  using DriverTest::DriverTest;

  std::int32_t configure(DialogSteps steps) {
    script.on(1, std::move(steps));
    return this->host->configure();
  }
  std::string ini() const { return this->checkout->readFile("korvanix.ini"); }
  // A message box with `caption` whose text holds `text` was shown.
  bool boxShown(const std::string& text, const std::string& caption) const {
    for (const auto& b : script.messageBoxes()) {
      if (b.text.find(text) != std::string::npos && b.caption == caption) return true;
    }
    return false;
  }

  DialogScript script;
};

}  // namespace kx::testing
