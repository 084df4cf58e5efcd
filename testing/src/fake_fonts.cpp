#include "kx/testing/fake_fonts.h"

namespace kx::testing {
namespace {
FakeFonts* installed = nullptr;
}

FakeFonts::FakeFonts(std::int32_t pixelsPerInchY)
    : pixelsPerInchY_(pixelsPerInchY), previous_(installed) {
  installed = this;
}

FakeFonts::~FakeFonts() { installed = previous_; }

FakeFonts* FakeFonts::current() { return installed; }

kx::platform::FontHandle FakeFonts::create(const kx::platform::FontAttributes& attributes) {
  created_.push_back(attributes);
  return reinterpret_cast<kx::platform::FontHandle>(static_cast<std::uintptr_t>(created_.size()));
}

}  // namespace kx::testing
