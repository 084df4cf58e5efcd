// The stored form of a scrambled log line: one compacted, scrambled record.
// The library's own logs and the operation log modules store their lines
// this way, so one reader serves both; only the size of the caller's work
// areas differs. The lines are scrambled so that a text tool shows nothing
// readable, not to keep them secret.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::logrecord {

inline constexpr std::uint8_t kRecordStart = 0xFF;
inline constexpr std::uint8_t kRecordEnd = 0x01;

// The key byte a record written at `tickCount` carries.
std::uint8_t recordKey(std::uint32_t tickCount);

// Encodes `line` (no line end in it) into `record`, start byte to end byte.
// `compacted` is scratch; both hold `capacity` bytes. Returns the record's
// length, or 0 when the compacted form or the record would not fit.
std::size_t encodeRecord(std::string_view line, std::uint8_t key, std::uint8_t* compacted,
                         std::uint8_t* record, std::size_t capacity);

// Decodes one record: `record` runs from the start byte up to, not
// including, the end byte. The text goes to `text`, `scratch` is work room;
// both hold `capacity` bytes. Returns the text's length; nothing when the
// record is malformed, expands past `capacity` or fails its check byte.
std::optional<std::size_t> decodeRecord(std::string_view record, char* text, std::uint8_t* scratch,
                                        std::size_t capacity);

}  // namespace kx::logrecord
