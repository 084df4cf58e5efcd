#include "cmc7.h"

namespace kx::cmc7 {

void Cmc7::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  settings_.protocol = section_.number("Protocolo", 2);
}

void Cmc7::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("Protocolo", settings_.protocol);
}

std::int32_t Cmc7::onLoad(std::uint32_t) {
  readSettings();
  return 1;
}

std::int32_t Cmc7::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::optional<std::int32_t> Cmc7::onMessage(const module::Message& m) {
  switch (m.message) {
    case DrvLEITORA_Abre:
      return Abre();
    case DrvLEITORA_Fecha:
      return Fecha();
    case DrvLEITORA_Habilita:
      return Habilita(m.p1);
    case DrvLEITORA_Consulta:
    case DrvLEITORA_Le:
      return 0;
    case DrvLEITORA_Limpa:
      return Limpa();
    case DrvLEITORA_LeCodigo:
      return LeCodigo(m.p1, module::pointerParam<char>(m.p2));
    default:
      return 0;
  }
}

}  // namespace kx::cmc7

KX_MODULE_ENTRY(kx::cmc7::Cmc7)
