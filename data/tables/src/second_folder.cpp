// Reaches the data folders through the store layer's path operations, so a
// share and a store-server location work like a local path.
#include "second_folder.h"

#include "kx/storeaccess/store.h"

namespace kx::data {

int readFileStart(const char* path, char* buffer, int size) {
  std::int32_t handle = 0;
  if (StoreOpen(path, RFOPEN_READ, &handle) != 0) return -1;
  const std::int32_t got = StoreRead(handle, buffer, size);
  StoreClose(handle);
  return got < 0 ? 0 : got;
}

bool copyFile(const char* source, const char* target) { return StoreCopy(source, target) == 1; }

}  // namespace kx::data
