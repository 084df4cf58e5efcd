/*
 * Talks to the cheque station by polling its status byte, and copies amounts out of the host's
 * records. Both station functions go through StationByte and treat a zero in bits 2 and 3 as
 * nothing left to wait for or eject.
 */
#include "kx/ecfmp2550/station.h"

#include <cstddef>
#include <cstring>

#include "kx/driverproc.h"

namespace kx::ecfmp2550 {
namespace {

constexpr std::uint8_t kCmdChequeStation = 62;
constexpr std::uint32_t kStationMs = 3000;
constexpr std::uint32_t kEjectMs = 8000;
constexpr std::uint32_t kPrintWaitMs = 60000;

}  // namespace

std::optional<std::uint8_t> StationByte(Link& link) {
  std::uint8_t s = 0;
  if (!link.execute(kCmdChequeStation, "0", 1, &s, kStationMs)) return std::nullopt;
  // A raw 0x24 becomes 0x00, an idle station; a raw 0x20 becomes 0x04.
  return static_cast<std::uint8_t>(s ^ 0x24);
}

std::int32_t WaitChequePrinted(Link& link) {
  std::uint32_t deadline = kPrintWaitMs;
  link.yield(&deadline, 1);
  for (;;) {
    const auto t = StationByte(link);
    if (!t) return DRVRET_ERRO;
    if ((*t & 0x0C) == 0) break;
    // Running out of time also ends with 0, so the result tells that the station answered, not
    // that it became idle.
    if (link.yield(&deadline, 0) == 1) break;
  }
  return 0;
}

std::int32_t EjectDocument(Link& link) {
  const auto t = StationByte(link);
  if (!t) return DRVRET_ERRO;
  if ((*t & 0x0C) != 0) link.execute(kCmdChequeStation, "1", kEjectMs);
  return 0;
}

std::optional<double> SupplyAmount(const double* amount) {
  if (amount == nullptr) return std::nullopt;
  double value = 0;
  std::memcpy(&value, amount, sizeof value);
  return value;
}

std::optional<double> WithdrawalAmount(const FISCAL_SANGRIA* record) {
  if (record == nullptr) return std::nullopt;
  double values[5] = {};
  // Copying bytes from the field's offset asks no alignment of the host's record. All five values
  // are added, so unused ones have to be zero.
  std::memcpy(values,
              reinterpret_cast<const std::uint8_t*>(record) + offsetof(FISCAL_SANGRIA, Valores),
              sizeof values);
  double sum = 0;
  for (const double v : values) sum += v;
  return sum;
}

}  // namespace kx::ecfmp2550
