// The texts DrvFISCAL_TextoErro shows for the printer's error letters.
#pragma once
#include "kx/platform/string_table.h"

namespace kx::ecf375ep {

extern const platform::StringTable kPrinterErrorTexts;

}  // namespace kx::ecf375ep
