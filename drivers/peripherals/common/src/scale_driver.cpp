/*
 * Routes the host's scale messages to the driver's methods and answers the rest, unknown ones
 * included, with 0. DrvBALANCA_Consulta also stores 0 through its pointer when one is passed.
 */
#include "kx/peripherals/scale_driver.h"

#include "kx/peripherals/balanca.h"

namespace kx::peripherals {

std::optional<std::int32_t> ScaleDriver::onMessage(const module::Message& m) {
  switch (m.message) {
    case DrvBALANCA_Abre:
      return Abre();
    case DrvBALANCA_Fecha:
      return Fecha();
    case DrvBALANCA_Habilita:
      return Habilita(m.p1);
    case DrvBALANCA_Reservado10B:
      return 0;
    case DrvBALANCA_Consulta:
      if (auto* out = module::pointerParam<std::int32_t>(m.p1)) *out = 0;
      return 0;
    case DrvBALANCA_LePeso:
      return LePeso(module::pointerParam<double>(m.p1));
    case DrvBALANCA_Limpa:
      return Limpa();
    default:
      return 0;
  }
}

std::int32_t ScaleDriver::Habilita(DRVPARAM value) {
  const std::uint32_t before = enable_;
  // Stored before the hook runs, so enabled() or disabled() already finds the new value; the
  // caller gets the previous one.
  enable_ = static_cast<std::uint32_t>(value);
  if (enable_ != 0) {
    enabled();
  } else {
    disabled();
  }
  return static_cast<std::int32_t>(before);
}

}  // namespace kx::peripherals
