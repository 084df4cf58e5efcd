#include "kx/testing/guarded.h"

#include <gtest/gtest.h>

#include <utility>

namespace kx::testing {

Guarded::Guarded(std::string name, std::size_t size, std::uint8_t fill)
    : name_(std::move(name)), size_(size), bytes_(size + kGuardBytes, kGuard) {
  this->fill(fill);
}

void Guarded::fill(std::uint8_t value) { std::memset(bytes_.data(), value, size_); }

bool Guarded::check() const {
  for (std::size_t i = size_; i < bytes_.size(); ++i) {
    if (bytes_[i] != kGuard) {
      ADD_FAILURE() << "written past " << name_ << " (" << size_ << " bytes) at +" << i;
      return false;
    }
  }
  return true;
}

bool Guarded::untouched(std::uint8_t value) const {
  for (std::size_t i = 0; i < size_; ++i) {
    if (bytes_[i] != value) return false;
  }
  return true;
}

}  // namespace kx::testing
