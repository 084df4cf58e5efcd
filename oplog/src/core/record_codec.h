// The stored form of a scrambled log line, with this module's work areas.
// The format itself is the library's log record (kx/logrecord), so every
// reader of the day files reads both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/logrecord/record_codec.h"

namespace kx::oplog {

// Each work area (the compacted line, the record, the expanded text) holds
// this much; a line whose forms do not fit is refused.
inline constexpr std::size_t kCodecArea = 4096;

using kx::logrecord::kRecordEnd;
using kx::logrecord::kRecordStart;
using kx::logrecord::recordKey;

struct CodecWork {
  std::uint8_t compacted[kCodecArea];
  std::uint8_t record[kCodecArea];
};

// Encodes `line` (without its CR LF) into work.record, start byte to end
// byte. Returns the record's length, or 0 when it does not fit.
inline std::size_t encodeRecord(std::string_view line, std::uint8_t key, CodecWork& work) {
  return kx::logrecord::encodeRecord(line, key, work.compacted, work.record, kCodecArea);
}

// Decodes one record: `record` runs from the start byte up to, not
// including, the end byte. The text goes to `text` (kCodecArea bytes) and
// its length is returned; nothing when the record is malformed, expands
// past the area or fails its check byte.
inline std::optional<std::size_t> decodeRecord(std::string_view record, char* text,
                                               std::uint8_t* scratch) {
  return kx::logrecord::decodeRecord(record, text, scratch, kCodecArea);
}

}  // namespace kx::oplog
