// The readers' queue of reads waiting for the front-end: 132 slots, one of
// which always stays free, so at most 131 reads wait; a read that finds the
// queue full is dropped. Each slot keeps up to `Width` characters and a NUL.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kx::peripherals {

inline constexpr std::size_t kRingSlots = 132;

template <std::size_t Width>
class ReadRing {
 public:
  // False when the queue was full and the read was dropped.
  bool put(std::string_view text) {
    const std::size_t next = (write_ + 1) % kRingSlots;
    if (next == read_) return false;
    Entry& e = slots_[write_];
    const std::size_t n = text.size() < Width ? text.size() : Width;
    std::memcpy(e.text.data(), text.data(), n);
    e.text[n] = '\0';
    e.length = n;
    write_ = next;
    return true;
  }
  bool empty() const { return read_ == write_; }
  std::size_t size() const { return (write_ + kRingSlots - read_) % kRingSlots; }
  // The oldest read; only valid while the queue is not empty.
  std::string_view front() const {
    const Entry& e = slots_[read_];
    return std::string_view(e.text.data(), e.length);
  }
  void pop() {
    if (!empty()) read_ = (read_ + 1) % kRingSlots;
  }
  void clear() { read_ = write_ = 0; }

 private:
  struct Entry {
    std::array<char, Width + 1> text{};
    std::size_t length = 0;
  };
  std::array<Entry, kRingSlots> slots_{};
  std::size_t read_ = 0;
  std::size_t write_ = 0;
};

}  // namespace kx::peripherals
