// Counted allocation: malloc/free/realloc that keep a count of live blocks,
// so a leak shows up as a count that does not return to where it started.
#pragma once
#include <cstddef>
#include <cstdint>

void* MemAlloc(std::size_t size);
int MemFree(void* block);
void* MemRealloc(void* block, std::size_t size);

// The live-block count of this module (each deliverable has its own).
std::int32_t MemBlocks();
