// The installer's texts are Windows-1252 bytes; wxWidgets gets them decoded
// only where they are shown, and hands typed text back as bytes.
#pragma once
#include <wx/string.h>

#include <string>
#include <string_view>

namespace kx::devsetup {

wxString fromCp1252(std::string_view bytes);

}  // namespace kx::devsetup
