// The texts of the printer's error codes (1 to 255, the status byte) and of
// the driver's own codes (256 to 259): the driver's string table, each under
// id kErrorTextBaseId + code.
#pragma once
#include "kx/platform/string_table.h"

namespace kx::ecfpos4000 {

inline constexpr int kErrorTextBaseId = 1000;

extern const platform::StringTable kPrinterErrorTexts;

}  // namespace kx::ecfpos4000
