/*
 * Keeps lines in one fixed array, with separate marks for the end of the content and the place of
 * reading. Lines are appended at the first and read back from the second, so a rewind is enough to
 * read them again.
 */
#include "line_buffer.h"

#include <algorithm>
#include <cstring>

namespace kx::data {

void LineBuffer::append(const char* line) {
  const std::size_t n = line != nullptr ? std::strlen(line) : 0;
  if (length_ + n <= kSize) {
    std::memcpy(bytes_.data() + length_, line, n);
    length_ += n;
  }
  // A line too long for the space left is dropped whole, yet its NUL still goes in, so it reads
  // back as an empty line.
  if (length_ < kSize) bytes_[length_++] = '\0';
}

bool LineBuffer::next(char* out, std::size_t room) {
  if (position_ >= length_) return false;
  // The last line may end without its NUL when it filled the buffer.
  const char* start = bytes_.data() + position_;
  const std::size_t left = length_ - position_;
  const void* nul = std::memchr(start, '\0', left);
  const std::size_t n =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : left;
  // Moves past the whole line even when `out` takes only part of it; a null `out` just skips the
  // line.
  position_ += nul != nullptr ? n + 1 : n;
  if (out != nullptr && room > 0) {
    const std::size_t copied = std::min(n, room - 1);
    std::memcpy(out, start, copied);
    out[copied] = '\0';
  }
  return true;
}

void LineBuffer::assign(const std::string& bytes) {
  length_ = std::min(bytes.size(), kSize);
  std::memcpy(bytes_.data(), bytes.data(), length_);
  position_ = 0;
}

}  // namespace kx::data
