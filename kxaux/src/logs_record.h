// One log line as it is stored: a compacted, scrambled record (the format is
// kx/logrecord's), with the work areas of the library's log writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/logrecord/record_codec.h"

namespace kx::kxaux::logs {

// Room for one line of text, its terminating NUL included.
inline constexpr std::size_t kLineBufferSize = 4096;
// Room for the compacted form of one line, and for its whole record.
inline constexpr std::size_t kWorkAreaSize = 6112;

// Encodes `text` (no line feed in it) as one record into `record`, which has
// room for kWorkAreaSize bytes; `compacted` is scratch of the same size.
// Returns the record's length, or 0 when the compacted form or the record
// would not fit (the line is then dropped by the caller).
inline std::size_t encodeRecord(const char* text, std::size_t length, std::uint32_t tickCount,
                                std::uint8_t* compacted, std::uint8_t* record) {
  return kx::logrecord::encodeRecord(std::string_view(text, length),
                                     kx::logrecord::recordKey(tickCount), compacted, record,
                                     kWorkAreaSize);
}

}  // namespace kx::kxaux::logs
