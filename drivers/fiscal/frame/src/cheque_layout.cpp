#include "kx/fiscal/cheque_layout.h"

#include <cmath>

namespace kx::fiscal {
namespace {

// The vertical position each printer line sits at, top line first.
constexpr std::array<int, kChequeLayoutLines> kLineHeights = {
    72, 70, 68, 66, 64, 62, 59, 57, 55, 53, 51, 49, 47, 45, 43,
    40, 38, 36, 34, 32, 30, 28, 26, 24, 21, 20, 18, 16, 14, 12};

constexpr double kUnitsPerColumn = 2.12;
constexpr int kRightEdgeUnits = 168;

}  // namespace

int ChequeLine(std::uint8_t vertical) {
  for (int line = 0; line < kChequeLayoutLines; ++line) {
    const int height = kLineHeights[static_cast<std::size_t>(line)];
    if (height == vertical) return line;
    // Between two lines: the one above.
    if (height < vertical) return line > 0 ? line - 1 : 0;
  }
  return kChequeLayoutLines - 1;
}

ChequeLines ChequeLayout(const std::uint8_t (&layout)[24], std::uint16_t extra) {
  ChequeLines out;
  const int rightEdge = layout[19];
  for (std::size_t i = 0; i < kChequeLayoutPairs; i += 2) {
    out.positions[i] = ChequeLine(layout[i]);
    const double units = kRightEdgeUnits - rightEdge + layout[i + 1];
    out.positions[i + 1] = static_cast<int>(std::lround(units / kUnitsPerColumn));
  }
  for (std::size_t i = 0; i < out.tail.size(); ++i) out.tail[i] = layout[20 + i];
  out.extra = extra;
  return out;
}

bool ChequeLines::fitsTwoDigits() const {
  for (const int p : positions) {
    if (p < 0 || p > 99) return false;
  }
  return true;
}

}  // namespace kx::fiscal
