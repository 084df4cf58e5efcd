// Building a request frame, field by field.
#pragma once
#include <cstdint>
#include <vector>

namespace kx::tefsock32 {

struct RequestFields {
  std::uint16_t terminal = 0;
  std::uint8_t type = 0;
  std::uint8_t function = 0;
  const char* establishment = nullptr;  // up to 8 characters, read to its NUL
  std::uint8_t sequence = 0;
  std::uint16_t valueA = 0;
  std::uint16_t valueB = 0;
  const char* field8 = nullptr;  // up to 8 characters, read to its NUL
};

// The whole frame, scrambled when asked. The payload must fit (kMaxPayload).
// Throws std::bad_alloc when there is no memory for it.
std::vector<std::uint8_t> buildFrame(const RequestFields& fields, const std::uint8_t* payload,
                                     std::uint16_t payloadLength, bool scrambled);

// Copies a caller's text into a field of `width` bytes: up to its NUL, never
// past it or the width; the rest of the field is zero bytes. Null is empty.
void putText(std::uint8_t* field, std::size_t width, const char* text);

}  // namespace kx::tefsock32
