// The updater's shared forms (updater_forms.h, UpdaterKey) in wxWidgets
// terms: the keys the form and the version dialog see first, and colours.
#pragma once
#include <wx/colour.h>

#include <cstdint>

#include "kx/upgrader/updater_screen.h"

namespace kx::upgrader {

// The key of a wxKeyEvent's key code.
UpdaterKey updaterKey(int keyCode);

// A colour given as 0xRRGGBB.
wxColour colourOf(std::uint32_t rgb);

}  // namespace kx::upgrader
