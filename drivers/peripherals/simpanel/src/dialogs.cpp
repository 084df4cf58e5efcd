// The configuration dialog: the number of columns.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "simpanel.h"

namespace kx::simpanel {
namespace {

using namespace kx::platform;

enum : std::int32_t { kColumnsEdit = 101 };

constexpr std::array<DialogControl, 4> kControls = {{
    {100, ControlKind::kStatic, "Número de &colunas (1 a 127):", 8, 10, 110, 10, 0},
    {kColumnsEdit, ControlKind::kEdit, "", 120, 8, 30, 12, kCtlTabStop | kCtlNumber},
    {kIdOk, ControlKind::kDefaultButton, "OK", 46, 30, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdCancel, ControlKind::kButton, "Cancelar", 102, 30, 50, 14, kCtlTabStop},
}};
const DialogTemplate kConfigTemplate = {1,  "Display de Vídeo", 160,
                                        52, kControls.data(),   kControls.size()};

class ConfigDialog final : public DialogHandler {
 public:
  explicit ConfigDialog(SimPanel& driver) : driver_(driver) {}
  void onInit(DialogWindow& d) override {
    char number[16];
    std::snprintf(number, sizeof number, "%u", driver_.columns());
    d.setText(kColumnsEdit, number);
    // Three digits are enough for the highest count, 127; a larger entry such as 999 is brought
    // down by setColumns.
    d.limitText(kColumnsEdit, 3);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    // The call doesn't return here, but kIdCancel differs from kIdOk, so the next line leaves
    // before anything is stored.
    if (id == kIdCancel) d.end(0);
    if (id != kIdOk) return;
    const std::string typed = d.text(kColumnsEdit);
    char* end = nullptr;
    const unsigned long value = std::strtoul(typed.c_str(), &end, 10);
    // strtoul stops at the first character it cannot use: "12a" leaves end on the 'a', so the
    // entry does not count as a number.
    const bool number = !typed.empty() && end != nullptr && *end == '\0';
    // Empty, unreadable and zero entries take the default of 40 instead of being clamped to 1. The
    // min with 1000 bounds the value before it is narrowed to 32 bits.
    driver_.setColumns(number && value != 0 ? static_cast<std::uint32_t>(std::min(value, 1000ul))
                                            : kDefaultColumns);
    // Comes after setColumns because it stores the driver's own count: typing 500 saves 127.
    driver_.writeSettings();
    driver_.showAll();
    d.end(1);
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  SimPanel& driver_;
};

}  // namespace

std::int32_t SimPanel::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  ConfigDialog dialog(*this);
  return static_cast<std::int32_t>(
      runDialog(kConfigTemplate, dialog, kx::module::ownerWindow(parentWindow)));
}

}  // namespace kx::simpanel
