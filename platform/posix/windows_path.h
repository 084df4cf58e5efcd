// The lexical side of Windows paths: parsing, "." and "..", the full form.
#pragma once
#include <string>
#include <vector>

namespace kx::platform::posix {

enum class PathRoot {
  kDrive,   // "X:\..." (a drive-relative "X:name" is taken from the drive's root)
  kRooted,  // "\..." : the root of this machine's file system
  kUnc,     // "\\server\share\..."
};

struct WindowsPath {
  PathRoot root = PathRoot::kRooted;
  char drive = 0;                  // as written, for kDrive
  std::string server, share;       // for kUnc
  std::vector<std::string> parts;  // folders and name below the root
  bool trailingSeparator = false;
  bool belowShare = false;  // kUnc: anything was written after the share name
};

// Parses `text`, joins a relative path to the current folder and applies "."
// and ".." lexically, as Windows does. ".." stops at the root: a drive, a
// share, or the file-system root, so no spelling climbs out of the folder a
// drive or share maps to. Checks the length (kErrFilenameExcedRange) and the
// characters Windows refuses in names (kErrInvalidName). Sets lastError on failure.
bool absoluteWindowsPath(const char* text, WindowsPath* out);

// "X:\a\b", "\\server\share\a" or "\a\b", with the trailing backslash kept.
std::string formatWindowsPath(const WindowsPath& path);

}  // namespace kx::platform::posix
