// The Epson FB frames, byte by byte. A request is STX, the sequence byte,
// the command, FS, the extension, FS and the fields separated by FS, ETX and
// a 16-bit sum as four hexadecimal digits; control bytes other than FS are
// sent behind ESC. A reply carries the printer and fiscal status words, the
// return code and the reply's fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ecftmfb {

using Bytes = std::basic_string<std::uint8_t>;

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kFs = 0x1C;
inline constexpr std::uint8_t kIntermediate = 0x80;
inline constexpr std::uint8_t kFirstSequence = 0x81;
// STX plus ETX: both sums start here.
inline constexpr std::uint16_t kCheckSeed = 5;
inline constexpr std::size_t kFieldListMax = 2048;
inline constexpr std::size_t kReplyMax = 2048;
inline constexpr std::size_t kReplyFieldsMax = 100;
inline constexpr std::size_t kReplyHeader = 11;

// True for the bytes that travel behind ESC.
bool Stuffed(std::uint8_t byte);

// The sequence byte after `sequence`: 0x81 follows 0xFF.
std::uint8_t NextSequence(std::uint8_t sequence);

// The fields of a request. Every field after the first is preceded by FS
// whatever the first held, so an empty field keeps its place and the
// printer reads each field where it belongs. Control bytes of a text become
// blanks: an FS in a host's text must not split it into two fields. A field
// that would bring the list to 2048 characters or more is sent empty.
class FieldList {
 public:
  void clear() {
    text_.clear();
    count_ = 0;
  }
  void add(std::string_view field);
  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t count_ = 0;
};

// The whole request frame; `fields` is the list's text as sent.
Bytes BuildRequest(std::uint8_t sequence, std::uint16_t command, std::uint16_t extension,
                   std::string_view fields);

struct Reply {
  std::uint16_t printerStatus = 0;
  std::uint16_t fiscalStatus = 0;
  std::uint16_t returnCode = 0;
  std::vector<std::string> fields;
};

// A reply's bytes after its sequence byte. Nothing for a reply shorter than
// its header: its status and return code were never sent.
std::optional<Reply> ParseReply(const Bytes& body);

}  // namespace kx::ecftmfb
