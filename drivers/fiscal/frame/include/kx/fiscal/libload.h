// Loading outside libraries by name (the printer makers' libraries, driver
// modules). Used by the drivers, the installer and two peripheral drivers.
#pragma once
#include <cstdint>

#include "kx/storeaccess/wrappers.h"

namespace kx::fiscal {

using LIBHANDLE = void*;

// Loads a library; null when it cannot be loaded. A bare name (no folder)
// is taken from the program folder (PATH_PROGRAM) when it is there, so a
// library of the same name elsewhere on the search path is never run in its
// place; otherwise the system's search finds it.
LIBHANDLE LibLoad(const char* fileName);
// Frees it; nonzero when a library was freed.
std::int32_t LibFree(LIBHANDLE library);
// An exported function's address, or null.
void* LibGetProc(LIBHANDLE library, const char* name);

// Compares two file times field by field (year, month, day, hour, minute,
// second, milliseconds): the first nonzero difference a - b, or 0.
std::int32_t FileTimeCompare(const RFFILETIME& a, const RFFILETIME& b);

}  // namespace kx::fiscal
