// Screenshots of the installer's windows compared with committed references
// at a tolerance (fonts and anti-aliasing differ a little between machines).
// KX_UPDATE_SCREENSHOTS=1 writes the references instead.
#pragma once
#include <wx/window.h>

#include <string>

namespace kx::devsetup::test {

// Compares what `window` shows (its client area) with the reference
// "<name>.png"; empty when it matches, else why. The picture taken is saved
// beside the test program as "screenshots/<name>.png" for a look.
std::string compareWithReference(wxWindow* window, const std::string& name);

}  // namespace kx::devsetup::test
