// The stored form of a log line. Readers of the logs (the support tools and
// the test kit's reader) decode exactly this, so every constant here is part
// of the file format:
//
//   record  = 0xFF, key, check, body..., 0x01        (no line separator)
//   key     = low byte of the tick count; below 0x20 it is raised by 0x20
//   check   = 0x20 + (XOR of every byte of the line) % 0x5F
//   body    = the compacted line, scrambled byte by byte
//
// Compaction: a run of 3 to 255 equal bytes becomes 0x1D n when the byte is
// '0', and 0x1E n c for any other byte c; longer runs are cut into runs of
// 255 and a shorter rest. A byte equal to 0x1D or 0x1E is always written as
// 0x1E n c (n may be 1 or 2), so it can never be mistaken for a code.
//
// Scrambling: v starts at 0xA5 and becomes (v * 5 + 0x3D) mod 256 after each
// byte; the compacted byte b is stored as s = ((b ^ v) + key + check) mod 256.
// An s of 0x00, 0x01, LF, CR, 0x1A, 0x1B, 0xFE or 0xFF is stored as 0x1B
// followed by (s + 0x40) mod 256, so a record never holds its own end byte or
// a character a text tool would trip on, and the escape byte is unambiguous.
#include "logs_record.h"

namespace kx::kxaux::logs {
namespace {

constexpr std::uint8_t kStartByte = 0xFF;
constexpr std::uint8_t kEndByte = 0x01;
constexpr std::uint8_t kZeroRunCode = 0x1D;
constexpr std::uint8_t kRunCode = 0x1E;
constexpr std::uint8_t kEscapeByte = 0x1B;
constexpr std::uint8_t kEscapeShift = 0x40;
constexpr std::uint8_t kScrambleStart = 0xA5;
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 255;

// Appends bytes to a fixed area and remembers whether anything fell off.
class BoundedOutput {
 public:
  BoundedOutput(std::uint8_t* area, std::size_t capacity) : area_(area), capacity_(capacity) {}
  void put(std::uint8_t byte) {
    if (size_ < capacity_) {
      area_[size_++] = byte;
    } else {
      overflowed_ = true;
    }
  }
  std::size_t size() const { return size_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::uint8_t* area_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

bool isRunCode(std::uint8_t byte) { return byte == kZeroRunCode || byte == kRunCode; }

void putRun(BoundedOutput& out, std::uint8_t byte, std::size_t count) {
  while (count > 0) {
    const std::size_t piece = count < kMaxRun ? count : kMaxRun;
    if (piece >= kMinRun && byte == '0') {
      out.put(kZeroRunCode);
      out.put(static_cast<std::uint8_t>(piece));
    } else if (piece >= kMinRun || isRunCode(byte)) {
      out.put(kRunCode);
      out.put(static_cast<std::uint8_t>(piece));
      out.put(byte);
    } else {
      for (std::size_t i = 0; i < piece; ++i) out.put(byte);
    }
    count -= piece;
  }
}

std::size_t compact(const std::uint8_t* text, std::size_t length, std::uint8_t* area) {
  BoundedOutput out(area, kWorkAreaSize);
  std::size_t i = 0;
  while (i < length && !out.overflowed()) {
    std::size_t run = 1;
    while (i + run < length && text[i + run] == text[i]) ++run;
    putRun(out, text[i], run);
    i += run;
  }
  return out.overflowed() ? 0 : out.size();
}

bool mustEscape(std::uint8_t s) {
  switch (s) {
    case 0x00:
    case kEndByte:
    case '\n':
    case '\r':
    case 0x1A:
    case kEscapeByte:
    case 0xFE:
    case kStartByte:
      return true;
    default:
      return false;
  }
}

std::uint8_t keyFromTick(std::uint32_t tickCount) {
  const auto low = static_cast<std::uint8_t>(tickCount & 0xFFu);
  return low < 0x20 ? static_cast<std::uint8_t>(low + 0x20) : low;
}

std::uint8_t checkOf(const std::uint8_t* text, std::size_t length) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < length; ++i) x ^= text[i];
  return static_cast<std::uint8_t>(0x20 + x % 0x5F);
}

}  // namespace

std::size_t encodeRecord(const char* text, std::size_t length, std::uint32_t tickCount,
                         std::uint8_t* compacted, std::uint8_t* record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  // An empty line compacts to nothing and still makes a record.
  const std::size_t compactedLength = compact(bytes, length, compacted);
  if (compactedLength == 0 && length != 0) return 0;

  const std::uint8_t key = keyFromTick(tickCount);
  const std::uint8_t check = checkOf(bytes, length);
  BoundedOutput out(record, kWorkAreaSize);
  out.put(kStartByte);
  out.put(key);
  out.put(check);
  std::uint8_t v = kScrambleStart;
  for (std::size_t i = 0; i < compactedLength; ++i) {
    const auto s = static_cast<std::uint8_t>((compacted[i] ^ v) + key + check);
    if (mustEscape(s)) {
      out.put(kEscapeByte);
      out.put(static_cast<std::uint8_t>(s + kEscapeShift));
    } else {
      out.put(s);
    }
    v = static_cast<std::uint8_t>(v * 5 + 0x3D);
  }
  out.put(kEndByte);
  return out.overflowed() ? 0 : out.size();
}

}  // namespace kx::kxaux::logs
