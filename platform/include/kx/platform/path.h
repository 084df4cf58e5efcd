// How a Windows path names a file on this machine.
//
// On Windows the path is used as is. The POSIX backend turns backslashes into
// slashes, maps "X:" to the folder named by the environment variable
// KX_DRIVE_X (C: defaults to "/"), maps "\\server\share\..." below
// KX_UNC_ROOT (absent: the name is a bad network path), and resolves every
// component without regard to case when the exact name is missing.
#pragma once
#include <string>

namespace kx::platform {

// The native name for a Windows path; false (lastError set) when it cannot name
// anything on this machine. Missing trailing components keep the given case.
bool nativePath(const char* windowsPath, std::string* native);

}  // namespace kx::platform
