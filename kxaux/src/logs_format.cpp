#include "logs_format.h"

#include <cstdio>
#include <cstring>

#include "kx/platform/abi.h"

namespace kx::kxaux::logs {
namespace {

// What a bounded snprintf left in the buffer: its result may be the length
// it wanted, or negative where the C library reports a cut that way.
std::size_t keptLength(int result, char* buffer, std::size_t size) {
  std::size_t length;
  if (result < 0) {
    buffer[size - 1] = '\0';
    length = std::strlen(buffer);
  } else {
    length = static_cast<std::size_t>(result) < size ? static_cast<std::size_t>(result) : size - 1;
  }
  buffer[length] = '\0';
  return length;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

std::size_t formatPrefix(char* buffer, std::size_t size, const REGHORA& now, const char* tag) {
  buffer[0] = '\0';
  const int n = std::snprintf(buffer, size, "[%02u:%02u:%02u][%s] ", unsigned{now.hour},
                              unsigned{now.minute}, unsigned{now.second}, orEmpty(tag));
  return keptLength(n, buffer, size);
}

}  // namespace

std::size_t formatLine(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                       const char* format, std::va_list args) {
  std::size_t length = formatPrefix(buffer, size, now, tag);
  if (format == nullptr || length + 1 >= size) return length;
  char* rest = buffer + length;
  const std::size_t room = size - length;
  rest[0] = '\0';
  const int n = std::vsnprintf(rest, room, format, args);
  return length + keptLength(n, rest, room);
}

namespace {

// formatLine with the arguments given in place.
std::size_t formatLinef(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                        const char* format, ...) KX_PRINTF_CHECK(5);

std::size_t formatLinef(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                        const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::size_t length = formatLine(buffer, size, now, tag, format, args);
  va_end(args);
  return length;
}

}  // namespace

std::size_t formatDumpHeader(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                             int count, const char* title) {
  return formatLinef(buffer, size, now, tag, "%05d %s ", count, orEmpty(title));
}

std::size_t formatDumpLine(char* buffer, std::uint32_t offset, const std::uint8_t* bytes,
                           std::size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t at = 0;
  const int n = std::snprintf(buffer, kDumpLineSize, "%04X: ", static_cast<unsigned>(offset));
  at = keptLength(n, buffer, kDumpLineSize);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < count) {
      buffer[at++] = kHex[bytes[i] >> 4];
      buffer[at++] = kHex[bytes[i] & 0x0F];
      buffer[at++] = ' ';
    } else {
      buffer[at++] = ' ';
      buffer[at++] = ' ';
      buffer[at++] = ' ';
    }
    if (i == 7) {
      buffer[at++] = '-';
      buffer[at++] = ' ';
    }
  }
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < count) {
      buffer[at++] = bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
    } else {
      buffer[at++] = ' ';
    }
  }
  buffer[at] = '\0';
  return at;
}

}  // namespace kx::kxaux::logs
