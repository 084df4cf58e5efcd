// The texts of the printer's error codes (1 to 255, the status byte) and of
// the driver's own codes (256 to 259), as the driver's string table holds
// them under id 1000 + code.
#pragma once

namespace kx::ecfpos4000 {

inline constexpr int kErrorTextBaseId = 1000;

// The text of a code, or null when it has none.
const char* printerErrorText(int code);

}  // namespace kx::ecfpos4000
