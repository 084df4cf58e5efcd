// The store-access operations the log object uses on its folders and on the
// second folder: one place, so the object reads as the steps it takes.
// Handles are the store's small handle indexes (0: none).
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" struct KXRFCONTEXT;

namespace kx::oplog::store {

// Room of a path buffer handed to fullPath.
inline constexpr std::size_t kPathRoom = 256;

void selectContext(KXRFCONTEXT* context);
// The full form of `path` in place, with a trailing backslash; false when
// the path has no location or the full form does not fit.
bool fullPath(char* path);
bool exists(const char* path);
bool makeDir(const char* path);
// A kxts:// path: its server must be connected before its files are used.
bool isServerPath(const char* path);
bool connect(const char* path);

// 0 or an RFERR_* code.
std::int32_t open(const char* path, std::int32_t mode, std::int32_t* handle);
std::int32_t create(const char* path, std::int32_t* handle);
void close(std::int32_t handle);
// Bytes read, 0 at the end, negative on failure.
std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length);
// True when every byte was written.
bool write(std::int32_t handle, const void* data, std::int32_t length);
// The new position, or -1.
std::int32_t seek(std::int32_t handle, std::int32_t distance, std::int32_t method);
std::int32_t size(std::int32_t handle);

}  // namespace kx::oplog::store
