// The serial fields every scale and reader dialog shows: port COM1 to COM8,
// baud rate and, where the driver offers them, parity, data and stop bits.
// The CommString is rebuilt from the fields; what the dialog does not show
// keeps its value from the text.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "kx/platform/dialog.h"

namespace kx::peripherals {

enum : std::int32_t {
  kPortCombo = 101,
  kBaudCombo = 102,
  kParityCombo = 103,
  kDataBitsCombo = 104,
  kStopBitsCombo = 105,
  kAboutButton = 190,
};

inline constexpr std::uint32_t kAllBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200};

// Fills the combos from `commString`; `lineFields`: parity, data and stop too.
void fillPortFields(platform::DialogWindow& dialog, const std::string& commString,
                    std::span<const std::uint32_t> bauds, bool lineFields);
// The CommString the fields make, starting from `commString`.
std::string portFieldsText(platform::DialogWindow& dialog, const std::string& commString,
                           bool lineFields);
// 8 data bits carry no parity: call on a change of the data-bits combo.
void dataBitsChanged(platform::DialogWindow& dialog);

// `commString` with another port index (0-based) and baud rate.
std::string withPortAndBaud(const std::string& commString, std::int32_t portIndex,
                            std::uint32_t baud);

}  // namespace kx::peripherals

namespace kx::peripherals {

// Dialog 7: the driver's title and version, over `owner`.
void showAbout(platform::DialogWindow& owner, const char* title);

// The controls of a dialog with every serial field, for the readers: the
// caller's own controls are added after these.
inline constexpr platform::DialogControl kLineControls[] = {
    {201, platform::ControlKind::kStatic, "&Porta:", 10, 10, 45, 8, 0},
    {kPortCombo, platform::ControlKind::kComboBox, nullptr, 60, 8, 60, 80, platform::kCtlTabStop},
    {202, platform::ControlKind::kStatic, "&Velocidade:", 10, 26, 45, 8, 0},
    {kBaudCombo, platform::ControlKind::kComboBox, nullptr, 60, 24, 60, 80, platform::kCtlTabStop},
    {203, platform::ControlKind::kStatic, "P&aridade:", 10, 42, 45, 8, 0},
    {kParityCombo, platform::ControlKind::kComboBox, nullptr, 60, 40, 60, 60,
     platform::kCtlTabStop},
    {204, platform::ControlKind::kStatic, "&Dados:", 10, 58, 45, 8, 0},
    {kDataBitsCombo, platform::ControlKind::kComboBox, nullptr, 60, 56, 60, 40,
     platform::kCtlTabStop},
    {205, platform::ControlKind::kStatic, "Parada:", 10, 74, 45, 8, 0},
    {kStopBitsCombo, platform::ControlKind::kComboBox, nullptr, 60, 72, 60, 40,
     platform::kCtlTabStop},
};

}  // namespace kx::peripherals
