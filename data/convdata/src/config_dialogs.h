// The settings dialogs: the services on and off (dialog 1), and the options
// of e-Pharma (dialog 3) and of VidaLink (dialog 4) it opens.
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"
#include "settings.h"

namespace kx::data {

std::intptr_t runConfigDialog(ConvSettings& settings, kx::platform::WindowHandle parent);

}  // namespace kx::data
