// The store operations over the local file wrappers, for local and share
// paths only.
#include <array>
#include <cstring>

#include "kx/storeaccess/wrappers.h"
#include "store_calls.h"

namespace kx::oplog::store {
namespace {

std::array<KXHANDLE, 100> handles{};

KXHANDLE native(std::int32_t handle) {
  return handle > 0 && handle < static_cast<std::int32_t>(handles.size()) ? handles[handle] : 0;
}

std::int32_t registerHandle(KXHANDLE h, std::int32_t* handle) {
  for (std::size_t i = 1; i < handles.size(); ++i) {
    if (handles[i] == 0) {
      handles[i] = h;
      *handle = static_cast<std::int32_t>(i);
      return 0;
    }
  }
  FileClose(h);
  *handle = 0;
  return RFERR_GENERIC;
}

}  // namespace

void selectContext(KXRFCONTEXT*) {}

bool fullPath(char* path) {
  if (std::strlen(path) >= kPathRoom) return false;
  PathFullDir(path);
  return path[0] != '\0';
}

bool exists(const char* path) { return FileExists(path) != 0; }
bool makeDir(const char* path) { return DirCreate(path) != 0; }
bool isServerPath(const char* path) { return std::strncmp(path, "kxts://", 7) == 0; }
bool connect(const char*) { return false; }

std::int32_t open(const char* path, std::int32_t mode, std::int32_t* handle) {
  KXHANDLE h = 0;
  const int result = FileOpen(path, mode, &h);
  return result != 0 ? result : registerHandle(h, handle);
}

std::int32_t create(const char* path, std::int32_t* handle) {
  KXHANDLE h = 0;
  const int result = FileCreate(path, &h);
  return result != 0 ? result : registerHandle(h, handle);
}

void close(std::int32_t handle) {
  const KXHANDLE h = native(handle);
  if (h == 0) return;
  FileClose(h);
  handles[handle] = 0;
}

std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length) {
  const KXHANDLE h = native(handle);
  if (h == 0 || length < 0) return -1;
  return static_cast<std::int32_t>(FileRead(h, buffer, static_cast<std::uint32_t>(length)));
}

bool write(std::int32_t handle, const void* data, std::int32_t length) {
  const KXHANDLE h = native(handle);
  return h != 0 && length >= 0 && FileWrite(h, data, static_cast<std::uint32_t>(length)) == 1;
}

std::int32_t seek(std::int32_t handle, std::int32_t distance, std::int32_t method) {
  const KXHANDLE h = native(handle);
  return h != 0 ? FileSeek(h, distance, method) : -1;
}

std::int32_t size(std::int32_t handle) {
  const KXHANDLE h = native(handle);
  return h != 0 ? FileSize(h) : -1;
}

}  // namespace kx::oplog::store
