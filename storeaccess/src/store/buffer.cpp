#include "kx/storeaccess/buffer.h"

#include <cstring>

#include "kx/storeaccess/memory.h"

bool CBUFFER::Reserve(std::uint32_t extra) {
  const std::uint64_t needed = std::uint64_t{length_} + extra;
  if (needed <= capacity_) return true;
  const std::uint64_t grown = std::uint64_t{step_} * (needed / step_ + 1);
  if (grown > 0x7FFFFFFFu) return false;
  void* block = MemRealloc(data_, static_cast<std::size_t>(grown));
  if (block == nullptr) return false;
  data_ = static_cast<std::uint8_t*>(block);
  capacity_ = static_cast<std::uint32_t>(grown);
  return true;
}

int CBUFFER::Append(const void* bytes, std::uint32_t count) {
  if (!Reserve(count)) return 0;
  if (count > 0) std::memcpy(data_ + length_, bytes, count);
  length_ += count;
  if (length_ > highWater_) highWater_ = length_;
  return 1;
}

int CBUFFER::Assign(const void* bytes, std::uint32_t count) {
  Free();
  return Append(bytes, count);
}

int CBUFFER::AppendInt(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  return Append(bytes, 4);
}

int CBUFFER::AppendShort(std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8)};
  return Append(bytes, 2);
}

int CBUFFER::AppendFill(std::uint8_t value, std::uint32_t count) {
  if (!Reserve(count)) return 0;
  if (count > 0) std::memset(data_ + length_, value, count);
  length_ += count;
  if (length_ > highWater_) highWater_ = length_;
  return 1;
}

int CBUFFER::AppendString(const char* text) {
  if (text == nullptr) text = "";
  return Append(text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

void CBUFFER::Free() {
  if (data_ != nullptr) MemFree(data_);
  data_ = nullptr;
  length_ = capacity_ = highWater_ = 0;
}
