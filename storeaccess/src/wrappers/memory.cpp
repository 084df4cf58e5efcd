#include "kx/storeaccess/memory.h"

#include <cstdlib>

namespace {
std::int32_t liveBlocks = 0;
}

void* MemAlloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) ++liveBlocks;
  return block;
}

int MemFree(void* block) {
  if (block == nullptr) return 0;
  --liveBlocks;
  std::free(block);
  return 1;
}

void* MemRealloc(void* block, std::size_t size) {
  void* grown = std::realloc(block, size);
  if (block == nullptr && grown != nullptr) ++liveBlocks;
  return grown;
}

std::int32_t MemBlocks() { return liveBlocks; }
