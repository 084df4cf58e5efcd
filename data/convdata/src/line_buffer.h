// A buffer of text lines kept one after another, each ended by a NUL: the
// voucher, and the copy of a service's coupon as the front-end reads it.
#pragma once
#include <array>
#include <cstddef>
#include <string>

namespace kx::data {

class LineBuffer {
 public:
  static constexpr std::size_t kSize = 10000;

  void clear() {
    length_ = 0;
    position_ = 0;
  }
  // Appends the line when it fits; the NUL after it when there is room.
  void append(const char* line);
  void rewind() { position_ = 0; }
  // The next line into `out` (cut to `room` with its NUL); false past the last.
  bool next(char* out, std::size_t room);

  std::size_t length() const { return length_; }
  const char* data() const { return bytes_.data(); }
  // Replaces the content with saved bytes (cut to the buffer).
  void assign(const std::string& bytes);

 private:
  std::array<char, kSize> bytes_{};
  std::size_t length_ = 0;
  std::size_t position_ = 0;
};

}  // namespace kx::data
