// The banks' cheque layouts (13 bytes each after the cheque's text).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::ecfmp2550 {

struct BankLayout {
  std::int32_t bank;
  std::array<std::uint8_t, 13> bytes;
};

inline constexpr std::size_t kBankLayoutCount = 89;
extern const BankLayout kDefaultBankLayout;
extern const BankLayout kBankLayouts[kBankLayoutCount];

// The layout sent for `bank`: the first eight bytes scaled to the printer's
// steps (b * 68 / 75, kept within 1..64), the rest as stored.
std::array<std::uint8_t, 13> ChequeLayoutFor(std::int32_t bank);

}  // namespace kx::ecfmp2550
