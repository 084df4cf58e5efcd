// Screenshots of Win32 windows compared with committed PNG references at the
// same tolerance as the wxWidgets windows' tests (fonts and anti-aliasing
// differ a little between machines). KX_UPDATE_SCREENSHOTS=1 writes the
// references instead. PNG through GDI+, which wine has. Compiled into each
// test program that uses it, which names its references' folder
// (KX_SCREENSHOT_DIR).
#pragma once
#include <string>

#include "kx/platform/win32/win.h"

namespace kx::platform::win32 {

// Compares what `window` shows (its client area, as on screen) with the
// reference "<name>.png"; empty when it matches, else why. The picture
// taken is saved beside the test program as "screenshots/<name>.png".
std::string compareWithReference(HWND window, const std::string& name);

}  // namespace kx::platform::win32
