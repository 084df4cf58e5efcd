// A growable byte buffer in which store-server requests are built. Its memory
// comes from the counted allocation.
#pragma once
#include <cstdint>

class CBUFFER {
 public:
  CBUFFER() = default;
  ~CBUFFER() { Free(); }
  CBUFFER(const CBUFFER&) = delete;
  CBUFFER& operator=(const CBUFFER&) = delete;

  // Each returns 1, or 0 when memory is short (the buffer is then unchanged).
  int Append(const void* bytes, std::uint32_t count);
  int Assign(const void* bytes, std::uint32_t count);
  int AppendInt(std::int32_t value);     // 4 bytes, little-endian
  int AppendShort(std::uint16_t value);  // 2 bytes, little-endian
  int AppendFill(std::uint8_t value, std::uint32_t count);
  int AppendString(const char* text);  // with its NUL; null is the empty text
  void Free();
  // Forgets the bytes but keeps the memory for the next request.
  void Reset() { length_ = highWater_ = 0; }

  const std::uint8_t* Data() const { return data_; }
  std::uint8_t* Data() { return data_; }
  std::uint32_t Length() const { return length_; }
  std::uint32_t Capacity() const { return capacity_; }
  std::uint32_t HighWater() const { return highWater_; }

 private:
  bool Reserve(std::uint32_t extra);
  std::uint8_t* data_ = nullptr;
  std::uint32_t length_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t step_ = 1024;
  std::uint32_t highWater_ = 0;
};
