// Dialog 12, the payment mapping: the check box "&Utilizar Mapeamento", the
// driver's own controls, a grid of rows of three number edits (modality,
// subtype and the printer's code, ids 101 + 3 * row + column) in two
// columns, and the OK and "Cancelar" buttons.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kx/platform/dialog.h"

namespace kx::fiscal {

inline constexpr std::int32_t kUseMapping = 1119;
inline constexpr std::int32_t kMappingDialog = 12;
inline constexpr std::int32_t kFirstMappingEdit = 101;

// Where a driver puts the grid and the buttons.
struct MappingGrid {
  std::int16_t top = 0;             // y of the first row
  std::int32_t rowsPerColumn = 14;  // the rest go to the second column
  std::int16_t secondColumn = 136;  // x of the second column
  std::int16_t buttons = 0;         // y of the OK and "Cancelar" row
  std::int16_t okLeft = 70;         // "Cancelar" sits 60 to its right
  const char* okText = "OK";
};

// The id of column `column` (0 modality, 1 subtype, 2 code) of row `row`.
constexpr std::int32_t MappingEdit(std::int32_t row, std::int32_t column) {
  return kFirstMappingEdit + 3 * row + column;
}

// The check box, `extras`, the kRows rows of edits and the two buttons, in
// that order.
template <std::int32_t kRows, std::size_t kExtras>
constexpr std::array<kx::platform::DialogControl, 1 + kExtras + 3 * kRows + 2> MappingControls(
    const MappingGrid& grid, const std::array<kx::platform::DialogControl, kExtras>& extras) {
  using kx::platform::ControlKind;
  std::array<kx::platform::DialogControl, 1 + kExtras + 3 * kRows + 2> controls{};
  std::size_t n = 0;
  controls[n++] = {kUseMapping, ControlKind::kCheckBox,   "&Utilizar Mapeamento", 8, 6, 120,
                   10,          kx::platform::kCtlTabStop};
  for (const auto& extra : extras) controls[n++] = extra;
  for (std::int32_t r = 0; r < kRows; ++r) {
    const auto y = static_cast<std::int16_t>(grid.top + (r % grid.rowsPerColumn) * 14);
    const auto x = static_cast<std::int16_t>(r < grid.rowsPerColumn ? 8 : grid.secondColumn);
    for (std::int32_t k = 0; k < 3; ++k) {
      controls[n++] = {MappingEdit(r, k),
                       ControlKind::kEdit,
                       nullptr,
                       static_cast<std::int16_t>(x + k * 40),
                       y,
                       36,
                       12,
                       kx::platform::kCtlNumber | kx::platform::kCtlTabStop};
    }
  }
  controls[n++] = {kx::platform::kIdOk,
                   ControlKind::kDefaultButton,
                   grid.okText,
                   grid.okLeft,
                   grid.buttons,
                   50,
                   14,
                   kx::platform::kCtlGroup | kx::platform::kCtlTabStop};
  controls[n++] = {kx::platform::kIdCancel,
                   ControlKind::kButton,
                   "Cancelar",
                   static_cast<std::int16_t>(grid.okLeft + 60),
                   grid.buttons,
                   50,
                   14,
                   kx::platform::kCtlTabStop};
  return controls;
}

// Dialog 12 over `controls`, `cx` by `cy` dialog units.
template <std::size_t kCount>
constexpr kx::platform::DialogTemplate MappingTemplate(
    const std::array<kx::platform::DialogControl, kCount>& controls, std::int16_t cx,
    std::int16_t cy) {
  return {kMappingDialog, "Mapeamento das Modalidades de Pagamento", cx, cy, controls.data(),
          controls.size()};
}

// Shows one row: the three numbers as decimal texts.
void ShowMappingRow(kx::platform::DialogWindow& dialog, std::int32_t row, std::int32_t modality,
                    std::int32_t sub, std::int32_t code);

// Enables or disables the edits of the first `rows` rows.
void EnableMappingGrid(kx::platform::DialogWindow& dialog, std::int32_t rows, bool on);

// Edit `id` as a number of one to five digits and nothing else; none when
// blank, longer or holding anything else (a sign, a space).
std::optional<std::int32_t> DigitsIn(kx::platform::DialogWindow& dialog, std::int32_t id);

}  // namespace kx::fiscal
