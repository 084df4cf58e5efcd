// The store operations through the front-end's store-access context.
#include "store_calls.h"

#include <cstring>

#include "kx/storeaccess/store.h"

namespace kx::oplog::store {

void selectContext(KXRFCONTEXT* context) { StoreSetContext(context); }

bool fullPath(char* path) { return std::strlen(path) < kPathRoom && StoreFullPath(path) != 0; }

bool exists(const char* path) { return StoreExists(path) != 0; }
bool makeDir(const char* path) { return StoreMakeDir(path) != 0; }

bool isServerPath(const char* path) { return ParseLocation(path, nullptr, nullptr, nullptr) == 1; }

bool connect(const char* path) { return StoreConnect(path) != 0; }

std::int32_t open(const char* path, std::int32_t mode, std::int32_t* handle) {
  return StoreOpen(path, mode, handle);
}

std::int32_t create(const char* path, std::int32_t* handle) { return StoreCreate(path, handle); }

void close(std::int32_t handle) { StoreClose(handle); }

std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length) {
  return StoreRead(handle, buffer, length);
}

bool write(std::int32_t handle, const void* data, std::int32_t length) {
  return StoreWrite(handle, data, length) == 1;
}

std::int32_t seek(std::int32_t handle, std::int32_t distance, std::int32_t method) {
  return StoreSeek(handle, distance, method);
}

std::int32_t size(std::int32_t handle) { return StoreSize(handle); }

}  // namespace kx::oplog::store
