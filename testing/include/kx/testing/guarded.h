// A caller-owned buffer of `size` bytes followed by guard bytes, for handing
// to code that must not write past what it was given: check() fails the test
// with the buffer's name when a guard byte changed.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kx::testing {

class Guarded {
 public:
  static constexpr std::size_t kGuardBytes = 32;
  static constexpr std::uint8_t kGuard = 0xA5;

  Guarded(std::string name, std::size_t size, std::uint8_t fill = 0xCC);
  void* data() { return bytes_.data(); }
  const void* data() const { return bytes_.data(); }
  // The same bytes as characters, for text buffers.
  char* chars() { return reinterpret_cast<char*>(bytes_.data()); }
  const char* chars() const { return reinterpret_cast<const char*>(bytes_.data()); }
  std::size_t size() const { return size_; }
  template <typename T>
  T as() const {
    T value;
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&value, bytes_.data(), sizeof value < size_ ? sizeof value : size_);
    return value;
  }
  // Fills the record part again (the guard stays).
  void fill(std::uint8_t value);
  // True when every guard byte is intact; reports the record otherwise.
  bool check() const;
  // True when the record part still holds `value` in every byte.
  bool untouched(std::uint8_t value) const;

 private:
  std::string name_;
  std::size_t size_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kx::testing
