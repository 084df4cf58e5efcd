// The stored form of a scrambled log line: one compacted, scrambled record.
// Writer and every reader of the day files share this code's constants (see
// record_codec.cpp); the lines are scrambled so that a text tool shows no
// readable sale, not to keep them secret.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::oplog {

// Each work area (the compacted line, the record, the expanded text) holds
// this much; a line whose forms do not fit is refused.
inline constexpr std::size_t kCodecArea = 4096;

inline constexpr std::uint8_t kRecordStart = 0xFF;
inline constexpr std::uint8_t kRecordEnd = 0x01;

struct CodecWork {
  std::uint8_t compacted[kCodecArea];
  std::uint8_t record[kCodecArea];
};

// The key byte a record written at `tickCount` carries.
std::uint8_t recordKey(std::uint32_t tickCount);

// Encodes `line` (without its CR LF) into work.record, start byte to end
// byte. Returns the record's length, or 0 when it does not fit.
std::size_t encodeRecord(std::string_view line, std::uint8_t key, CodecWork& work);

// Decodes one record: `record` runs from the start byte up to, not
// including, the end byte. The text goes to `text` (kCodecArea bytes) and
// its length is returned; nothing when the record is malformed, expands
// past the area or fails its check byte.
std::optional<std::size_t> decodeRecord(std::string_view record, char* text, std::uint8_t* scratch);

}  // namespace kx::oplog
