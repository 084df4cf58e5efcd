// How a Windows path names a file on this machine.
//
// On Windows the path is used as is. The POSIX backend:
// - accepts '\' and '/' as separators;
// - maps "X:" to the folder named by the environment variable KX_DRIVE_X
//   (C: defaults to "/"; another letter without its variable is a path that
//   is not found), and "\\server\share\..." below $KX_UNC_ROOT/server/share
//   (without KX_UNC_ROOT the name is a bad network path);
// - takes a path that starts with one backslash from the root of this
//   machine's file system ("\tmp\a" is /tmp/a): that is the form the platform
//   itself reports folders in (full paths, the temporary and module folders);
// - applies "." and ".." lexically and never above the drive's folder, the
//   share or the file-system root;
// - resolves each component without regard to (ASCII) case when the exact
//   name is missing; names are bytes, compared as given otherwise.
#pragma once
#include <string>

namespace kx::platform {

// The native name for a Windows path; false (lastError set) when it cannot name
// anything on this machine: kErrInvalidName, kErrFilenameExcedRange (more than
// 259 characters), kErrPathNotFound (unmapped drive), kErrBadNetPath.
// Missing trailing components keep the given case.
bool nativePath(const char* windowsPath, std::string* native);

// The name for a Windows path that a portable C library's char* file calls
// take (libzip's zip_open and zip_source_file): UTF-8 on Windows, where such
// libraries convert it to the system's wide names, and the native path
// (nativePath) elsewhere. False (lastError set) as nativePath.
bool libraryPath(const char* windowsPath, std::string* path);

// A native path in the platform's Windows form ("/tmp/a" gives "\tmp\a").
// On Windows the path is returned unchanged.
std::string windowsForm(const std::string& native);

}  // namespace kx::platform
