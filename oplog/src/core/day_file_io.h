// The day file on the checkout's disk: opened for appending lines, never
// emptied, and never left ending in part of a line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/storeaccess/wrappers.h"

namespace kx::oplog {

// Opens the day file for reading and writing, shared, creating it only when
// it does not exist: whatever else makes the open fail, an existing file is
// left as it is. 0 on failure.
KXHANDLE openDayFile(const char* path);

// Cuts off a last line that lacks its line end (a write the process did not
// live to finish), so the next line starts on a line of its own and the file
// holds only whole lines. False when the file could not be read or cut.
bool dropTornTail(KXHANDLE file);

// Appends `length` bytes at the end in one write. When the write fails or
// falls short the file is cut back to where they began. False on failure.
bool appendAtEnd(KXHANDLE file, const void* data, std::size_t length);

}  // namespace kx::oplog
