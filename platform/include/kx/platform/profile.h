// Private-profile (INI) files with the Windows rules: case-blind sections and
// keys, trimmed names and values, one pair of matching quotes removed,
// double-NUL lists, the Windows results for short buffers. Writes replace the
// whole file atomically, so a crash never leaves half a setup file.
#pragma once
#include <cstdint>

namespace kx::platform {

// GetPrivateProfileString. A null section lists the sections, a null key the
// keys of the section (double-NUL lists). Returns the characters copied,
// without the final NUL(s).
std::uint32_t getPrivateProfileString(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, std::uint32_t size,
                                      const char* fileName);
// WritePrivateProfileString. A null value erases the key, a null key the
// section; all three null only flushes (and succeeds). A key or value without
// a section fails (kErrFileNotFound). A missing folder or a read-only file
// fails and leaves the file as it was. Returns nonzero on success.
//
// A null or empty file name names no file on either backend: reads give the
// default (or an empty list), writes fail (kErrAccessDenied) and create
// nothing. Windows would otherwise pick win.ini or its own folder.
int writePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName);

}  // namespace kx::platform
