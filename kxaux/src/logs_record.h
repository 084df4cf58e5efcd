// One log line as it is stored: a compacted, scrambled record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::kxaux::logs {

// Room for one line of text, its terminating NUL included.
inline constexpr std::size_t kLineBufferSize = 4096;
// Room for the compacted form of one line, and for its whole record.
inline constexpr std::size_t kWorkAreaSize = 6112;

// Encodes `text` (no line feed in it) as one record into `record`, which has
// room for kWorkAreaSize bytes; `compacted` is scratch of the same size.
// Returns the record's length, or 0 when the compacted form or the record
// would not fit (the line is then dropped by the caller).
std::size_t encodeRecord(const char* text, std::size_t length, std::uint32_t tickCount,
                         std::uint8_t* compacted, std::uint8_t* record);

}  // namespace kx::kxaux::logs
