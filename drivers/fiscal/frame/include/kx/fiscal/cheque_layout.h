// The host's cheque layout (FISCAL_CHEQUE's Layout and LayoutExtra) in the
// lines and columns of the printers that fill a cheque by line number and a
// column of about 2.12 host units. Shared by every driver of such printers.
//
// The host gives ten fields as (vertical position, horizontal position)
// pairs in Layout[0..19], Layout[19] being the right edge the columns are
// measured from, then four more bytes and LayoutExtra that go through
// untouched.
#pragma once
#include <array>
#include <cstdint>

namespace kx::fiscal {

inline constexpr std::size_t kChequeLayoutPairs = 20;
inline constexpr int kChequeLayoutLines = 30;

struct ChequeLines {
  // Even entries the printer's line (0 to 29), odd ones its column; a column
  // may fall outside what a printer takes (negative or above 99), so the
  // caller checks it before putting it in a field.
  std::array<int, kChequeLayoutPairs> positions{};
  std::array<std::uint8_t, 4> tail{};  // Layout[20..23]
  std::uint16_t extra = 0;             // LayoutExtra

  // True when every line and column fits a two-digit field.
  bool fitsTwoDigits() const;
};

// The line of a vertical position in the printer's line table.
int ChequeLine(std::uint8_t vertical);

// The whole layout converted.
ChequeLines ChequeLayout(const std::uint8_t (&layout)[24], std::uint16_t extra);

}  // namespace kx::fiscal
