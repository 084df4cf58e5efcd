// How a zip entry's name becomes the name of the file it installs: its last
// component, in Windows-1252. The backup and the extraction both use it, so
// the file backed up is the file replaced.
#pragma once
#include <string>
#include <string_view>

namespace kx::upgrader {

// False when the entry cannot name a file of the updater's folder: an empty
// last component, "." or "..", ':' or another character Windows refuses, a
// device name (CON, NUL, COM1, ...), or a character Windows-1252 lacks.
// `utf8Name` is the entry's name decoded (CP437 unless flagged UTF-8).
bool installedName(std::string_view utf8Name, std::string* name);
// A folder entry ("sub/") installs nothing.
bool isFolderEntry(std::string_view utf8Name);
// The two texts compared as Windows compares file names (ASCII case-blind).
bool sameFileName(std::string_view a, std::string_view b);

// Windows-1252 <-> UTF-8; false for a character the other side lacks.
bool utf8ToCp1252(std::string_view utf8, std::string* out);
std::string cp1252ToUtf8(std::string_view cp1252);

}  // namespace kx::upgrader
