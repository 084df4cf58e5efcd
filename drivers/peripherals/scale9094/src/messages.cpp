#include "kx/kxaux/comm.h"
#include "scale9094.h"

namespace kx::scale9094 {
namespace {

constexpr std::uint8_t kEnq = 0x05;

}  // namespace

void Scale9094::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  settings_.ignoraProtocolo = section_.number("IgnoraProtocolo", 0) == 1;
  settings_.usaStx = section_.number("UsaSTX", 0) == 1;
}

void Scale9094::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("IgnoraProtocolo", settings_.ignoraProtocolo ? 1 : 0);
  section_.writeNumber("UsaSTX", settings_.usaStx ? 1 : 0);
}

Mode Scale9094::mode() const {
  if (settings_.usaStx) return Mode::kStx;
  return settings_.ignoraProtocolo ? Mode::kDigits : Mode::kDefault;
}

std::int32_t Scale9094::onLoad(std::uint32_t) {
  readSettings();
  return 1;
}

std::int32_t Scale9094::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::optional<std::int32_t> Scale9094::onMessage(const module::Message& m) {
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

std::int32_t Scale9094::Abre() {
  if (port_.join()) return 0;
  trace("Fechou Comm");
  if (!port_.openFresh(settings_.commString, 512, 128, *this)) return DRVRET_NAOPRONTO;
  port_.purge();
  trace("Abriu Comm");
  return 0;
}

std::int32_t Scale9094::Fecha() {
  if (port_.release()) trace("Fechou Comm");
  return 0;
}

std::int32_t Scale9094::Habilita(DRVPARAM value) {
  const std::uint32_t before = enable_;
  enable_ = static_cast<std::uint32_t>(value);
  if (enable_ != 0) {
    status_ = PESO_ZERO;
    counter_ = 0;
    threshold_ = 4;
    if (settings_.usaStx) {
      threshold_ = 2;
      sendEnq("HABILITA Mandou ENQ");
    }
  } else {
    trace("DESABILITOU");
  }
  return static_cast<std::int32_t>(before);
}

void Scale9094::sendEnq(const char* tracedAs) {
  // A closed port takes nothing: sending would only spin out its time-out.
  if (port_.isOpen() && KXAUX_SendCommChar(port_.handle(), kEnq) != 0) {
    trace(tracedAs);
  } else {
    trace(tracedAs[0] == 'H' ? "ERRO EM SENDCOMMCHAR ENQ" : "ERRO EM Mandou ENQ");
  }
}

std::int32_t Scale9094::LePeso(double* out) {
  readFrame();
  if (out != nullptr) *out = stable_;
  return status_;
}

std::int32_t Scale9094::Limpa() {
  current_ = 0;
  stable_ = 0;
  status_ = PESO_ZERO;
  counter_ = 0;
  port_.purge();
  trace("exec_DrvBALANCA_Limpa()");
  return 0;
}

}  // namespace kx::scale9094

KX_MODULE_ENTRY(kx::scale9094::Scale9094)
