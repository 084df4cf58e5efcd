// Money rounding and truncation.
#include <cmath>
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "number_text.h"

namespace {

// At most this many decimals survive a truncation.
constexpr int kMaxTruncatedDecimals = 7;
// A truncation first prints this many decimals more, so a value stored just
// below a round figure (1.2399999) still cuts to it.
constexpr int kTruncationGuardDecimals = 3;

double roundCentsUp(double magnitude) { return std::floor((magnitude + 0.005) * 100) / 100; }

}  // namespace

KXAUX_API double KXAUX_CALL KXAUX_AjustaDecimais(double value) {
  return value >= 0 ? roundCentsUp(value) : -roundCentsUp(-value);
}

KXAUX_API double KXAUX_CALL KXAUX_AjustaDecimaisCasas(double value, std::int32_t decimals) {
  if (decimals == 2) return KXAUX_AjustaDecimais(value);
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::floor(scale * (std::fabs(value) + 0.5 / scale)) / scale;
  // Beyond a double's precision there is nothing left to round.
  if (!std::isfinite(rounded)) return value;
  return value < 0 ? -rounded : rounded;
}

KXAUX_API double KXAUX_CALL KXAUX_TruncaDecimaisCasas(double value, std::int32_t decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxTruncatedDecimals) decimals = kMaxTruncatedDecimals;
  char text[kx::kxaux::kFixedTextSize];
  std::size_t length = kx::kxaux::formatFixed(text, value, decimals + kTruncationGuardDecimals);
  const char* dot = std::strchr(text, '.');
  if (dot != nullptr) length = static_cast<std::size_t>(dot + 1 + decimals - text);
  return kx::kxaux::parseDouble(text, length);
}
