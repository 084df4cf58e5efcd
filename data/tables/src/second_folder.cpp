// Reaches the second folder through the store layer's path operations, so a
// share and a store-server location work like a local path.
#include "second_folder.h"

#include "kx/storeaccess/wrappers.h"

namespace kx::data {

int readFileStart(const char* path, char* buffer, int size) {
  KXHANDLE handle = 0;
  if (FileOpen(path, RFOPEN_READ, &handle) != 0) return -1;
  const auto got = FileRead(handle, buffer, static_cast<std::uint32_t>(size));
  FileClose(handle);
  return static_cast<int>(got);
}

bool copyFile(const char* source, const char* target) { return FileCopy(source, target) == 1; }

}  // namespace kx::data
