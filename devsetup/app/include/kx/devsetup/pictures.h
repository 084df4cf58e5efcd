// The installer's pictures, drawn at start: the program icon, the list's
// check mark and the fourteen class pictures (32 x 32 each).
#pragma once
#include <wx/bitmap.h>
#include <wx/icon.h>

#include "kx/devsetup/device_classes.h"

namespace kx::devsetup {

wxBitmap classPicture(int index);
wxBitmap checkMarkPicture();
wxIcon programIcon();

}  // namespace kx::devsetup
