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

}  // namespace kx::cmc7

KX_MODULE_ENTRY(kx::cmc7::Cmc7)
