/*
 * Hands the host's messages to the family's shared routines, with the driver itself as the
 * DriverLink through which they reach its printer and coupon.
 */
#include "kx/ecfifs7000/family_driver.h"

#include "kx/kxaux/comm.h"

namespace kx::ecfifs7000 {

void FamilyDriver::closingPort() {
  KXAUX_FlushComm(port(), 1);
  KXAUX_FlushComm(port(), 0);
  protocol().detach();
}

// The namespace is spelled out because inside the class the plain name finds this member, not the
// shared routine.
std::int32_t FamilyDriver::Estado() { return ecfifs7000::Estado(*this); }

std::int32_t FamilyDriver::CancelaItem(double* out) { return ecfifs7000::CancelaItem(*this, out); }

std::int32_t FamilyDriver::CancelaItemNumero(const FISCAL_ITEM* item) {
  return ecfifs7000::CancelaItemNumero(*this, item);
}

std::int32_t FamilyDriver::LeRegistrador(const FISCAL_REGISTRADOR* reg) {
  return ecfifs7000::LeRegistrador(*this, reg, rules_);
}

std::int32_t FamilyDriver::LeAliquota(std::uint16_t index, double* out) {
  return ecfifs7000::LeAliquota(*this, index, out);
}

std::int32_t FamilyDriver::LeituraMF(const char* start, const char* end) {
  return FiscalMemoryReading(protocol(), start, end);
}

}  // namespace kx::ecfifs7000
