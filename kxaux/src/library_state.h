// The library's only process-wide state: the three working paths and the
// current setup file. Shared, unguarded, by every module of the process, as
// its callers expect.
#pragma once
#include <array>
#include <cstddef>

namespace kx::kxaux {

// Room for a path or file name of 255 characters and its NUL.
inline constexpr std::size_t kNameRoom = 256;

struct LibraryState {
  std::array<std::array<char, kNameRoom>, 3> paths{};
  std::array<char, kNameRoom> setupFile{};  // empty until a selection
  bool selected = false;                    // a selection was made (even of no file)
};

// The state, set up on first use: all three paths are the library's folder.
LibraryState& libraryState();

// Stores path 1 to 3; false for any other number.
bool storePath(int number, const char* folder);

}  // namespace kx::kxaux
