// The table layer's way to the second data folder, which may be a local
// path, a share or a store-server location: read the start of a file and
// copy a file. Paths are folder + file name.
#pragma once

namespace kx::data {

// Up to `size` characters from the start of the file at `path`; -1 when it
// cannot be opened.
int readFileStart(const char* path, char* buffer, int size);

// Copies `source` over `target` (the target is replaced only by a whole copy).
bool copyFile(const char* source, const char* target);

}  // namespace kx::data
