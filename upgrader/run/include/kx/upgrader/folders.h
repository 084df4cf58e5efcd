// Folder helpers of the updater, on Windows paths.
#pragma once
#include <cstdint>
#include <string>

namespace kx::upgrader {

// Absolute, with a trailing backslash.
std::string normalisedFolder(const std::string& folder);
bool folderExists(const std::string& folder);
// Creates every missing level; true when the folder exists at the end.
bool makeFolders(const std::string& folder);
// The whole file in memory; false when it cannot be read, or when it holds
// more than `limit` bytes (then no more than a piece past the limit is read).
bool readWholeFile(const std::string& path, std::string* bytes, std::uint64_t limit = UINT64_MAX);

}  // namespace kx::upgrader
