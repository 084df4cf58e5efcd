// File handles: the descriptor and the granted access packed in one value.
//
// Every shared object carries its own copy of the platform layer, so a table
// of open files would be private to one copy while a handle travels between
// modules as it does on Windows. The value itself therefore carries all a
// copy needs: (fd << 3) | 4 | access. It is never 0 nor kInvalidFile and
// fits in 32 bits, as the callers that store handles in 32-bit fields expect.
#pragma once
#include <cstdint>

#include "kx/platform/file.h"

namespace kx::platform::posix {

struct OpenFile {
  int fd = -1;
  std::uint32_t access = 0;
};

FileHandle makeHandle(int fd, std::uint32_t access);
// False (kErrInvalidHandle set) when `h` is not an open handle.
bool decodeHandle(FileHandle h, OpenFile* file);
// As decodeHandle without asking the system whether the descriptor is open,
// for calls that fail on a closed one by themselves.
bool decodeHandleBits(FileHandle h, OpenFile* file);

}  // namespace kx::platform::posix
