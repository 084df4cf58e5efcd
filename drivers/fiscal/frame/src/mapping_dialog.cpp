#include "kx/fiscal/mapping_dialog.h"

#include <cstdlib>
#include <string>

namespace kx::fiscal {

void ShowMappingRow(kx::platform::DialogWindow& dialog, std::int32_t row, std::int32_t modality,
                    std::int32_t sub, std::int32_t code) {
  dialog.setText(MappingEdit(row, 0), std::to_string(modality).c_str());
  dialog.setText(MappingEdit(row, 1), std::to_string(sub).c_str());
  dialog.setText(MappingEdit(row, 2), std::to_string(code).c_str());
}

void EnableMappingGrid(kx::platform::DialogWindow& dialog, std::int32_t rows, bool on) {
  dialog.enableRange(kFirstMappingEdit, kFirstMappingEdit - 1 + 3 * rows, on);
}

std::optional<std::int32_t> DigitsIn(kx::platform::DialogWindow& dialog, std::int32_t id) {
  const std::string text = dialog.text(id);
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::atoi(text.c_str());
}

}  // namespace kx::fiscal
