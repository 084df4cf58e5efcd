#include <cstring>
#include <string>

#include "kx/kxaux.h"
#include "kx/platform/fs.h"
#include "library_state.h"

namespace kx::kxaux {
namespace {

// The first 254 characters of the text, with a backslash after a non-empty one.
void setPathText(std::array<char, kNameRoom>& path, const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = strnlen(text, kNameRoom - 2);
  std::memcpy(path.data(), text, length);
  if (length > 0 && path[length - 1] != '\\') path[length++] = '\\';
  path[length] = '\0';
}

}  // namespace

LibraryState& libraryState() {
  static LibraryState state = [] {
    LibraryState initial;
    // The folder that holds this library, whichever program loaded it. The
    // address is of a function no other copy of the library can stand in for.
    const std::string folder =
        platform::moduleFileName(reinterpret_cast<const void*>(&libraryState));
    for (auto& path : initial.paths) setPathText(path, folder.c_str());
    return initial;
  }();
  return state;
}

bool storePath(int number, const char* folder) {
  if (number < PATH_PROGRAM || number > PATH_STATE) return false;
  setPathText(libraryState().paths[number - 1], folder);
  return true;
}

}  // namespace kx::kxaux

using kx::kxaux::libraryState;

KXAUX_API const char* KXAUX_CALL KXAUX_SetPath(std::int32_t number, const char* folder) {
  if (!kx::kxaux::storePath(number, folder)) return folder;
  return libraryState().paths[number - 1].data();
}

KXAUX_API char* KXAUX_CALL KXAUX_GetPath(std::int32_t number, char* buffer) {
  if (buffer != nullptr && number >= PATH_PROGRAM && number <= PATH_STATE) {
    const auto& path = libraryState().paths[number - 1];
    std::memcpy(buffer, path.data(), std::strlen(path.data()) + 1);
  }
  return buffer;
}
