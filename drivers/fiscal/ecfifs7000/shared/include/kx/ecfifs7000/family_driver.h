// A driver of the "ESC ." family: the frame with the operations every such
// driver answers alike, each through the routines the family shares.
#pragma once
#include <cstdint>

#include "kx/ecfifs7000/driver_link.h"
#include "kx/ecfifs7000/shared_routines.h"
#include "kx/fiscal/driver.h"

namespace kx::ecfifs7000 {

class FamilyDriver : public fiscal::FiscalDriver, public DriverLink {
 public:
  FamilyDriver(const fiscal::DriverDescription& description, const RegisterRules& rules)
      : FiscalDriver(description), rules_(rules) {}

  // DriverLink
  fiscal::FiscalDriver& frame() override { return *this; }

  // What is left in both queues goes, input first, and the exchange lets
  // the port go.
  void closingPort() override;

 protected:
  std::int32_t Estado() override;
  std::int32_t CancelaItem(double* out) override;
  std::int32_t CancelaItemNumero(const FISCAL_ITEM* item) override;
  std::int32_t LeRegistrador(const FISCAL_REGISTRADOR* reg) override;
  std::int32_t LeAliquota(std::uint16_t index, double* out) override;
  std::int32_t LeituraMF(const char* start, const char* end) override;

 private:
  RegisterRules rules_;
};

}  // namespace kx::ecfifs7000
