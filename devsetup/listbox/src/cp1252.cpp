/*
 * Decodes by explicit length, so the bytes need no terminating null.
 */
#include "kx/devsetup/cp1252.h"

#include <wx/strconv.h>

namespace kx::devsetup {

wxString fromCp1252(std::string_view bytes) {
  static const wxCSConv cp1252(wxFONTENCODING_CP1252);
  return wxString(bytes.data(), cp1252, bytes.size());
}

}  // namespace kx::devsetup
