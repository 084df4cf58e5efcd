// A zip read through the platform's file layer (shares, long names and the
// test process's file faults as for every other file of the updater).
#pragma once
#include <string>

struct zip;

namespace kx::upgrader {

// Opens the zip at `path` (a Windows path) for reading, its consistency
// checked; null when the file cannot be opened or is no readable zip. The
// caller discards the archive (zip_discard).
zip* openZipThroughPlatform(const std::string& path);

}  // namespace kx::upgrader
