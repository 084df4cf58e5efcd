// The printer's error texts, each under 1000 + its code.
#pragma once
#include "kx/platform/string_table.h"

namespace kx::ecfelgin2 {

inline constexpr std::uint32_t kErrorTextBase = 1000;
extern const platform::StringTable kPrinterErrorTexts;

}  // namespace kx::ecfelgin2
