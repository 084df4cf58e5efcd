// Comparing amounts with a tolerance. Not exported: compiled into kxaux32 and
// into any module that needs it (include this header).
#pragma once
#include <cmath>

namespace kx::kxaux {

// 1 when |a - b| <= tolerance, else 0. A tolerance of 0 is taken from the
// smaller magnitude: 1e-12 of it, but never below 1e-12.
inline int DoubleIgual(double a, double b, double tolerance) {
  if (tolerance == 0.0) {
    const double smaller = std::fmin(std::fabs(a), std::fabs(b));
    tolerance = smaller > 1.0 ? smaller * 1e-12 : 1e-12;
  }
  return std::fabs(a - b) <= tolerance ? 1 : 0;
}

// 0 when DoubleIgual, else -1 when a < b, else 1.
inline int ComparaDouble(double a, double b, double tolerance) {
  if (DoubleIgual(a, b, tolerance)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace kx::kxaux
