#include <algorithm>
#include <cstring>
#include <string_view>

#include "kx/kxaux.h"
#include "library_state.h"

namespace kx::kxaux {
namespace {

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Folder and name joined into `out`; false when the whole would not fit in
// 255 characters. A cut name would send every profile call to another file.
bool joinName(const char* folder, std::string_view name, std::array<char, kNameRoom>* out) {
  const std::size_t folderLength = std::strlen(folder);
  if (folderLength + name.size() > kNameRoom - 1) return false;
  std::memcpy(out->data(), folder, folderLength);
  std::memcpy(out->data() + folderLength, name.data(), name.size());
  (*out)[folderLength + name.size()] = '\0';
  return true;
}

}  // namespace
}  // namespace kx::kxaux

using kx::kxaux::kNameRoom;
using kx::kxaux::libraryState;

KXAUX_API std::int32_t KXAUX_CALL KXAUX_SetSetupFileName(const char* name) {
  auto& state = libraryState();
  const auto path = [&](int number) { return state.paths[number - 1].data(); };
  std::array<char, kNameRoom> chosen{};
  bool fits = true;
  if (name == SETUPFILE_DEFAULT) {
    fits = kx::kxaux::joinName(path(PATH_SETUP), "korvanix.ini", &chosen);
  } else if (name == SETUPFILE_DEVSTAT) {
    fits = kx::kxaux::joinName(path(PATH_STATE), "devstat.ini", &chosen);
  } else if (std::strchr(name, '\\') != nullptr) {
    fits = kx::kxaux::joinName("", name, &chosen);
  } else if (kx::kxaux::sameTextIgnoringCase(name, "system.ini") ||
             kx::kxaux::sameTextIgnoringCase(name, "win.ini")) {
    return static_cast<std::int32_t>(std::strlen(state.setupFile.data()));
  } else if (name[0] == '\0') {
    // No name selects no file, never the folder and never another profile.
    chosen[0] = '\0';
  } else {
    fits = kx::kxaux::joinName(path(PATH_SETUP), name, &chosen);
  }
  if (!fits) return 0;
  state.setupFile = chosen;
  state.selected = true;
  return static_cast<std::int32_t>(std::strlen(chosen.data()));
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetSetupFileName(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  auto& state = libraryState();
  if (!state.selected) KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  const std::size_t length = std::min<std::size_t>(std::strlen(state.setupFile.data()),
                                                   static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, state.setupFile.data(), length);
  buffer[length] = '\0';
  return static_cast<std::int32_t>(length);
}
