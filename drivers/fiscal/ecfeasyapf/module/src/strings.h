// The driver's string table: the printer's error texts.
#pragma once
#include "kx/platform/string_table.h"

namespace kx::ecfeasyapf {

extern const kx::platform::StringEntry kPrinterErrorTextEntries[90];
extern const kx::platform::StringTable kPrinterErrorTexts;

}  // namespace kx::ecfeasyapf
