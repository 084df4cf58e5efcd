#include "kx/platform/font.h"

#include <cstdlib>
#include <limits>

#include "kx/platform/overrides.h"

namespace kx::platform {

std::int32_t screenPixelsPerInchY() {
  if (auto fake = overrideOf(&KxPlatformOverrides::screenPixelsPerInchY)) return fake();
  return realScreenPixelsPerInchY();
}

FontHandle createFont(const FontAttributes& attributes) {
  if (auto fake = overrideOf(&KxPlatformOverrides::createFont)) return fake(&attributes);
  return realCreateFont(attributes);
}

std::int32_t mulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  // Round the magnitude half up, then give the quotient its sign.
  const auto magnitude = static_cast<std::uint64_t>(std::llabs(product));
  const auto divisor = static_cast<std::uint64_t>(std::llabs(denominator));
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  const bool negative = (product < 0) != (denominator < 0);
  const auto value = static_cast<std::int32_t>(quotient);
  return negative ? -value : value;
}

}  // namespace kx::platform
