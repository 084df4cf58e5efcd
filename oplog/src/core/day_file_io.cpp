#include "day_file_io.h"

#include <cstring>

#include "kx/platform/file.h"

namespace kx::oplog {
namespace {

namespace platform = kx::platform;

// The longest record a line can be stored as, with room to spare: a torn
// tail is never longer.
constexpr std::uint32_t kTailWindow = 8192;

bool endsLine(std::uint8_t b) { return b == '\r' || b == '\n' || b == 0x01; }

}  // namespace

KXHANDLE openDayFile(const char* path) {
  const platform::FileHandle h = platform::openFile(
      path, platform::kAccessRead | platform::kAccessWrite,
      platform::kShareRead | platform::kShareWrite, platform::Disposition::kOpenAlways);
  return h == platform::kInvalidFile ? 0 : static_cast<KXHANDLE>(h);
}

bool dropTornTail(KXHANDLE file) {
  const std::int32_t size = FileSize(file);
  if (size < 0) return false;
  if (size == 0) return true;
  const std::uint32_t total = static_cast<std::uint32_t>(size);
  const std::uint32_t window = total < kTailWindow ? total : kTailWindow;
  std::uint8_t tail[kTailWindow];
  if (FileSeek(file, static_cast<std::int32_t>(total - window), 0) < 0) return false;
  if (FileRead(file, tail, window) != window) return false;
  if (endsLine(tail[window - 1])) return true;
  std::uint32_t keep = window;
  while (keep > 0 && !endsLine(tail[keep - 1])) --keep;
  if (keep == 0 && window < total) {
    // No line end near the end of a long file: not a torn line of ours.
    return true;
  }
  return FileTruncate(file, static_cast<std::int32_t>(total - window + keep)) == 1;
}

bool appendAtEnd(KXHANDLE file, const void* data, std::size_t length) {
  const std::int32_t end = FileSeek(file, 0, 2);
  if (end < 0) return false;
  if (FileWrite(file, data, static_cast<std::uint32_t>(length)) == 1) return true;
  // Part of the line may have reached the file: take it back, or the next
  // line would continue it and the check would refuse the day's log.
  FileTruncate(file, end);
  return false;
}

}  // namespace kx::oplog
