// Page and record transfers at a file offset, in one call each: a seek and a
// read would cost two, and most of a lookup's time is spent in them.
#pragma once
#include <cstdint>

#include "kx/platform/file.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::kxdb {

// True when all `length` bytes were read at `offset`.
inline bool readAt(KXHANDLE file, void* into, std::uint32_t length, std::uint32_t offset) {
  std::uint32_t got = 0;
  return platform::readFileAt(file, into, length, offset, &got) && got == length;
}

// True when all `length` bytes were written at `offset`.
inline bool writeAt(KXHANDLE file, const void* from, std::uint32_t length, std::uint32_t offset) {
  std::uint32_t moved = 0;
  return platform::writeFileAt(file, from, length, offset, &moved) && moved == length;
}

}  // namespace kx::kxdb
