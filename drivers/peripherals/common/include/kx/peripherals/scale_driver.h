// What every checkout-scale driver shares: the port and its openings, the
// enable value and the message dispatch. A driver adds how it opens, what
// enabling starts, how it reads the weight and what Limpa forgets.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/peripherals/configured_driver.h"
#include "kx/peripherals/shared_port.h"

namespace kx::peripherals {

class ScaleDriver : public ConfiguredDriver {
 protected:
  explicit ScaleDriver(const char* tag) : ConfiguredDriver(tag) {}

  std::optional<std::int32_t> onMessage(const module::Message& m) override;

  virtual std::int32_t Abre() = 0;
  virtual std::int32_t Fecha() {
    port_.release();
    return 0;
  }
  virtual std::int32_t LePeso(double* out) = 0;
  virtual std::int32_t Limpa() = 0;
  // Habilita with a value other than 0, and with 0.
  virtual void enabled() = 0;
  virtual void disabled() {}

  SharedPort& port() { return port_; }
  const SharedPort& port() const { return port_; }
  bool isEnabled() const { return enable_ != 0; }

 private:
  std::int32_t Habilita(DRVPARAM value);

  SharedPort port_;
  std::uint32_t enable_ = 0;
};

}  // namespace kx::peripherals
