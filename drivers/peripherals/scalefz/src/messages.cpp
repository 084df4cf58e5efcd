#include "kx/kxaux/comm.h"
#include "kx/peripherals/balanca.h"
#include "kx/peripherals/scale_frame.h"
#include "scalefz.h"

namespace kx::scalefz {
namespace {

constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint32_t kByteTimeoutMs = 200;

}  // namespace

void ScaleFz::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  settings_.model = section_.number("Modelo", kBp15);
}

void ScaleFz::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("Modelo", settings_.model);
}

std::int32_t ScaleFz::onLoad(std::uint32_t) {
  readSettings();
  return 1;
}

std::int32_t ScaleFz::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::optional<std::int32_t> ScaleFz::onMessage(const module::Message& m) {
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

std::int32_t ScaleFz::Abre() {
  if (port_.join()) return 0;
  if (!port_.openFresh(settings_.commString, 512, 128, *this)) return DRVRET_NAOPRONTO;
  reading_.reset();
  return 0;
}

std::int32_t ScaleFz::Fecha() {
  port_.release();
  return 0;
}

std::int32_t ScaleFz::Habilita(DRVPARAM value) {
  const std::uint32_t before = enable_;
  enable_ = static_cast<std::uint32_t>(value);
  if (enable_ != 0) {
    reading_.status = PESO_ZERO;
    reading_.counter = 0;
    askWeight();
  }
  return static_cast<std::int32_t>(before);
}

// A closed port takes no request: sending would only spin out its time-out.
void ScaleFz::askWeight() {
  if (port_.isOpen()) KXAUX_SendCommChar(port_.handle(), kEnq);
}

std::int32_t ScaleFz::LePeso(double* out) {
  if (enable_ != 0) {
    const peripherals::ScaleFrame frame =
        peripherals::readScaleFrame(port_.handle(), kEtx, kByteTimeoutMs);
    if (frame.complete()) {
      parseFrame(frame.text, settings_.model, reading_);
      if (reading_.status != PESO_ESTAVEL) askWeight();
    }
  }
  // A caller that passes no place for the weight still gets the status.
  if (out != nullptr) *out = reading_.current;
  return reading_.status;
}

std::int32_t ScaleFz::Limpa() {
  reading_.reset();
  port_.purge();
  return 0;
}

}  // namespace kx::scalefz

KX_MODULE_ENTRY(kx::scalefz::ScaleFz)
