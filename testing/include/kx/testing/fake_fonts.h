// A screen and font maker for tests: while installed, every copy of the
// platform layer measures this screen and records each font asked for.
#pragma once
#include <cstdint>
#include <vector>

#include "kx/platform/font.h"

namespace kx::testing {

class FakeFonts {
 public:
  explicit FakeFonts(std::int32_t pixelsPerInchY = 96);
  ~FakeFonts();
  FakeFonts(const FakeFonts&) = delete;
  FakeFonts& operator=(const FakeFonts&) = delete;

  // The fonts created so far, in order. A handle is 1 + its index here.
  const std::vector<kx::platform::FontAttributes>& created() const { return created_; }

  // Used by the platform seam.
  std::int32_t pixelsPerInchY() const { return pixelsPerInchY_; }
  kx::platform::FontHandle create(const kx::platform::FontAttributes& attributes);

  static FakeFonts* current();

 private:
  std::int32_t pixelsPerInchY_;
  std::vector<kx::platform::FontAttributes> created_;
  FakeFonts* previous_;
};

}  // namespace kx::testing
