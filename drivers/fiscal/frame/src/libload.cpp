#include "kx/fiscal/libload.h"

#include <cstring>
#include <string>

#include "kx/kxaux/profile.h"
#include "kx/platform/fs.h"
#include "kx/platform/library.h"

namespace kx::fiscal {
namespace {

bool isBareName(const char* name) { return std::strpbrk(name, "\\/:") == nullptr; }

// Handle values below 32 were error codes once; they still count as failure.
constexpr std::uintptr_t kFirstValidHandle = 32;

LIBHANDLE accept(kx::platform::LibraryHandle handle) {
  return reinterpret_cast<std::uintptr_t>(handle) < kFirstValidHandle ? nullptr : handle;
}

}  // namespace

LIBHANDLE LibLoad(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return nullptr;
  if (isBareName(fileName)) {
    char folder[256] = {};
    KXAUX_GetPath(PATH_PROGRAM, folder);
    std::string candidate = std::string(folder) + fileName;
    const std::uint32_t attributes = kx::platform::fileAttributes(candidate.c_str());
    if (folder[0] != '\0' && attributes != kx::platform::kInvalidAttributes &&
        (attributes & kx::platform::kAttrDirectory) == 0) {
      return accept(kx::platform::loadLibrary(candidate.c_str()));
    }
  }
  return accept(kx::platform::loadLibrary(fileName));
}

std::int32_t LibFree(LIBHANDLE library) { return kx::platform::freeLibrary(library) ? 1 : 0; }

void* LibGetProc(LIBHANDLE library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return kx::platform::libraryProc(library, name);
}

std::int32_t FileTimeCompare(const RFFILETIME& a, const RFFILETIME& b) {
  const std::uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds};
  const std::uint16_t right[] = {b.year,   b.month,  b.day,         b.hour,
                                 b.minute, b.second, b.milliseconds};
  for (std::size_t i = 0; i < std::size(left); ++i) {
    const std::int32_t difference = std::int32_t{left[i]} - std::int32_t{right[i]};
    if (difference != 0) return difference;
  }
  return 0;
}

}  // namespace kx::fiscal
