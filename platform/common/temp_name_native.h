// What a backend supplies to tempFileName in temp_name.cpp: where to start
// probing and the exclusive create.
#pragma once
#include <string>

namespace kx::platform::detail {

// Where to start probing for a free temporary name: differs between
// processes and between calls, like the time-based number Windows takes.
unsigned temporarySeed();

// Creates the empty file `path` (Windows form) only when no file has that
// name; closes it again. False and lastError otherwise (kErrFileExists or
// kErrAlreadyExists when the name is taken).
bool createNewFile(const std::string& path);

}  // namespace kx::platform::detail
