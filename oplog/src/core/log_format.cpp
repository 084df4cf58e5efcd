#include "log_format.h"

#include <cstring>

namespace kx::oplog {

bool AppendBuffer::append(const void* data, std::size_t length) {
  if (length > kCapacity - size) return false;
  std::memcpy(bytes + size, data, length);
  size += length;
  return true;
}

}  // namespace kx::oplog
