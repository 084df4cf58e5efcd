// kxaux32: the working paths, the process-wide current setup file and the
// profile calls over it.
//
// Every profile call works on the current setup file; select it with
// KXAUX_SetSetupFileName before each series of calls, since the selection is
// shared by every module of the process. Until a file is selected the current
// name is empty: reads give the default and writes fail.
#pragma once
#include <cstdint>

#include "kx/kxaux/api.h"

// Path numbers for KXAUX_SetPath and KXAUX_GetPath.
enum : std::int32_t {
  PATH_PROGRAM = 1,  // the program, kxdrv.inf, the driver modules and their libraries
  PATH_SETUP = 2,    // korvanix.ini and every setup file named without a folder
  PATH_STATE = 3,    // devstat.ini and the error-log folder
};

// Selectors for KXAUX_SetSetupFileName besides a file name.
#define SETUPFILE_DEFAULT (static_cast<const char*>(nullptr))  // PATH_SETUP korvanix.ini
#define SETUPFILE_DEVSTAT \
  (reinterpret_cast<const char*>(std::uintptr_t{1}))  // PATH_STATE devstat.ini

// Stores path 1, 2 or 3 (its first 254 characters, a backslash added to a
// non-empty path) and returns the stored path; any other number stores
// nothing and returns `folder`.
KXAUX_API const char* KXAUX_CALL KXAUX_SetPath(std::int32_t number, const char* folder);
// Copies path 1, 2 or 3 into `buffer` (room for 256 bytes); returns `buffer`.
KXAUX_API char* KXAUX_CALL KXAUX_GetPath(std::int32_t number, char* buffer);

// Selects the current setup file: SETUPFILE_DEFAULT, SETUPFILE_DEVSTAT, a full
// name (one holding a backslash) or a name in PATH_SETUP. "system.ini" and
// "win.ini" leave the selection as it was; an empty name selects no file.
// Returns the length of the selected name, or 0 when a name longer than 255
// characters is refused (the selection stays as it was).
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SetSetupFileName(const char* name);
// Copies the current setup file's name, cut to the buffer, selecting
// SETUPFILE_DEFAULT first when nothing was selected yet; returns the length
// copied (0 for a null buffer or a size below 1).
KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetSetupFileName(char* buffer, std::int32_t size);

// GetPrivateProfileString on the current setup file (null default: empty).
KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetProfileString(const char* section, const char* key,
                                                          const char* defaultValue, char* buffer,
                                                          std::uint32_t size);
// WritePrivateProfileString on the current setup file: a null value erases
// the key, a null key the section. Nonzero on success.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileString(const char* section, const char* key,
                                                           const char* value);
// An unsigned decimal value (0 for text that is not a number; the default
// when the key is missing).
KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetProfileNumber(const char* section, const char* key,
                                                          std::uint32_t defaultValue);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileNumber(const char* section, const char* key,
                                                           std::uint32_t value);
// Up to `count` numbers separated by blanks. Sets all `count` elements to 0
// first; returns 0 when the key is missing or its value starts with '*'.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetProfileNumberArray(const char* section, const char* key,
                                                              std::int32_t* values,
                                                              std::int32_t count);
// Writes each number followed by a blank; writes nothing and returns 0 when
// the text would pass 255 characters.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_WriteProfileNumberArray(const char* section,
                                                                const char* key,
                                                                const std::int32_t* values,
                                                                std::int32_t count);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_EraseProfileSection(const char* section);
// Asks the platform to write out what it holds of the current setup file.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ProfFlush();
