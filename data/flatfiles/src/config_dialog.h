// flatfiles' dialog 1: the three settings of section DadosDoTerminal.
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"
#include "settings.h"

namespace kx::data {

enum : std::int32_t {
  kIdSemCodigoInterno = 101,
  kIdVericarPlu = 102,
  kIdUsarTPA = 104,
};

// Shows the dialog; Ok writes the section and ends it with 1.
std::intptr_t runConfigDialog(FlatFilesSettings& settings, kx::platform::WindowHandle parent);

}  // namespace kx::data
