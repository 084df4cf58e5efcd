// The record format, shared with every reader of the log and day files, so
// every constant here is part of the file format:
//
//   record = 0xFF, key, check, body..., 0x01
//   key    = low byte of the tick count; below 0x20 it is raised by 0x20
//   check  = 0x20 + (XOR of every byte of the line) % 0x5F
//   body   = the compacted line, scrambled byte by byte
//
// Compaction: a run of 3 to 255 equal bytes becomes 0x1D n when the byte is
// '0', and 0x1E n c for any other byte c; longer runs are cut into runs of
// 255 and a shorter rest. A byte equal to 0x1D or 0x1E is always written as
// 0x1E n c (n may be 1 or 2), so it is never taken for a code.
//
// Scrambling: v starts at 0xA5 and becomes (v * 5 + 0x3D) mod 256 after each
// byte; a compacted byte b is stored as s = ((b ^ v) + key + check) mod 256.
// An s of 0x00, 0x01, LF, CR, 0x1A, 0x1B, 0xFE or 0xFF is stored as 0x1B and
// (s + 0x40) mod 256: a record never holds its end byte, a line end or its
// start byte, so a reader can split a file on them, and the escape byte is
// unambiguous.
#include "kx/logrecord/record_codec.h"

namespace kx::logrecord {
namespace {

constexpr std::uint8_t kZeroRunCode = 0x1D;
constexpr std::uint8_t kRunCode = 0x1E;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kEscapeShift = 0x40;
constexpr std::uint8_t kScrambleStart = 0xA5;
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 255;

// Appends to a fixed area and remembers whether anything fell off.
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
  void fill(std::uint8_t byte, std::size_t count) {
    if (count > capacity_ - size_) {
      overflowed_ = true;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) area_[size_++] = byte;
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
  while (count > 0 && !out.overflowed()) {
    const std::size_t piece = count < kMaxRun ? count : kMaxRun;
    if (piece >= kMinRun && byte == '0') {
      out.put(kZeroRunCode);
      out.put(static_cast<std::uint8_t>(piece));
    } else if (piece >= kMinRun || isRunCode(byte)) {
      out.put(kRunCode);
      out.put(static_cast<std::uint8_t>(piece));
      out.put(byte);
    } else {
      out.fill(byte, piece);
    }
    count -= piece;
  }
}

bool mustEscape(std::uint8_t s) {
  switch (s) {
    case 0x00:
    case kRecordEnd:
    case '\n':
    case '\r':
    case 0x1A:
    case kEscape:
    case 0xFE:
    case kRecordStart:
      return true;
    default:
      return false;
  }
}

std::uint8_t checkOf(const std::uint8_t* text, std::size_t length) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < length; ++i) x ^= text[i];
  return static_cast<std::uint8_t>(0x20 + x % 0x5F);
}

std::uint8_t nextScramble(std::uint8_t v) { return static_cast<std::uint8_t>(v * 5 + 0x3D); }

}  // namespace

std::uint8_t recordKey(std::uint32_t tickCount) {
  const auto low = static_cast<std::uint8_t>(tickCount & 0xFFu);
  return low < 0x20 ? static_cast<std::uint8_t>(low + 0x20) : low;
}

std::size_t encodeRecord(std::string_view line, std::uint8_t key, std::uint8_t* compacted,
                         std::uint8_t* record, std::size_t capacity) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(line.data());
  BoundedOutput compactedOut(compacted, capacity);
  for (std::size_t i = 0; i < line.size() && !compactedOut.overflowed();) {
    std::size_t run = 1;
    while (i + run < line.size() && text[i + run] == text[i]) ++run;
    putRun(compactedOut, text[i], run);
    i += run;
  }
  if (compactedOut.overflowed()) return 0;

  const std::uint8_t check = checkOf(text, line.size());
  BoundedOutput out(record, capacity);
  out.put(kRecordStart);
  out.put(key);
  out.put(check);
  std::uint8_t v = kScrambleStart;
  for (std::size_t i = 0; i < compactedOut.size(); ++i) {
    const auto s = static_cast<std::uint8_t>((compacted[i] ^ v) + key + check);
    if (mustEscape(s)) {
      out.put(kEscape);
      out.put(static_cast<std::uint8_t>(s + kEscapeShift));
    } else {
      out.put(s);
    }
    v = nextScramble(v);
  }
  out.put(kRecordEnd);
  return out.overflowed() ? 0 : out.size();
}

std::optional<std::size_t> decodeRecord(std::string_view record, char* text, std::uint8_t* scratch,
                                        std::size_t capacity) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
  if (record.size() < 3 || bytes[0] != kRecordStart || bytes[1] < 0x20) return std::nullopt;
  const std::uint8_t key = bytes[1];
  const std::uint8_t check = bytes[2];

  // Unescape and unscramble into the compacted form.
  BoundedOutput compacted(scratch, capacity);
  std::uint8_t v = kScrambleStart;
  for (std::size_t i = 3; i < record.size(); ++i) {
    std::uint8_t s = bytes[i];
    if (s == kEscape) {
      if (++i == record.size()) return std::nullopt;
      s = static_cast<std::uint8_t>(bytes[i] - kEscapeShift);
    } else if (mustEscape(s)) {
      return std::nullopt;
    }
    compacted.put(static_cast<std::uint8_t>((s - key - check) ^ v));
    v = nextScramble(v);
  }
  if (compacted.overflowed()) return std::nullopt;

  // Expand, never past the text area: a record of run codes could
  // otherwise ask for far more than a line can hold.
  BoundedOutput out(reinterpret_cast<std::uint8_t*>(text), capacity);
  const std::size_t n = compacted.size();
  for (std::size_t i = 0; i < n && !out.overflowed();) {
    const std::uint8_t b = scratch[i];
    if (b == kZeroRunCode) {
      if (i + 1 >= n) return std::nullopt;
      out.fill('0', scratch[i + 1]);
      i += 2;
    } else if (b == kRunCode) {
      if (i + 2 >= n) return std::nullopt;
      out.fill(scratch[i + 2], scratch[i + 1]);
      i += 3;
    } else {
      out.put(b);
      ++i;
    }
  }
  if (out.overflowed()) return std::nullopt;
  if (checkOf(reinterpret_cast<const std::uint8_t*>(text), out.size()) != check) {
    return std::nullopt;
  }
  return out.size();
}

}  // namespace kx::logrecord
