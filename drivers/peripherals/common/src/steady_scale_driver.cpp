/*
 * Opens the port, keeps the reading and repeats the request until the weight is stable. A joined
 * opening leaves the reading alone; a fresh one resets it.
 */
#include "kx/peripherals/steady_scale_driver.h"

namespace kx::peripherals {

std::int32_t SteadyScaleDriver::Abre() {
  if (port().join()) return 0;
  if (!port().openFresh(portSettings(), 512, 128, *this)) return DRVRET_NAOPRONTO;
  reading_.reset();
  return 0;
}

std::int32_t SteadyScaleDriver::Limpa() {
  reading_.reset();
  port().purge();
  return 0;
}

void SteadyScaleDriver::enabled() {
  // `stable` is kept, so settle() still reports that same weight as PESO_ZERO.
  reading_.status = PESO_ZERO;
  reading_.counter = 0;
  askWeight();
}

void SteadyScaleDriver::take(const std::string& text) {
  parse(text);
  if (reading_.status != PESO_ESTAVEL) askWeight();
}

std::int32_t SteadyScaleDriver::report(double* out) const {
  if (out != nullptr) *out = reading_.current;
  return reading_.status;
}

}  // namespace kx::peripherals
