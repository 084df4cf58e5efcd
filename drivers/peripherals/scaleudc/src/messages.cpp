#include "kx/kxaux/comm.h"
#include "kx/kxaux/time.h"
#include "kx/peripherals/balanca.h"
#include "kx/peripherals/scale_frame.h"
#include "scaleudc.h"

namespace kx::scaleudc {
namespace {

constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint32_t kByteTimeoutMs = 300;
constexpr std::uint32_t kRtsPulseMs = 50;

}  // namespace

std::string portSettings(const Settings& s) {
  if (!s.udc30000) return s.commString;
  // The whole port name: COM10 and up must not lose their last digits.
  const std::size_t colon = s.commString.find(':');
  return s.commString.substr(0, colon) + ":9600,N,8,1";
}

void ScaleUdc::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  settings_.udc30000 = section_.number("Versao30000", 0) == 1;
}

void ScaleUdc::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("Versao30000", settings_.udc30000 ? 1 : 0);
}

std::int32_t ScaleUdc::onLoad(std::uint32_t) {
  readSettings();
  return 1;
}

std::int32_t ScaleUdc::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::optional<std::int32_t> ScaleUdc::onMessage(const module::Message& m) {
  switch (m.message) {
    case DrvBALANCA_Abre:
      return Abre();
    case DrvBALANCA_Fecha:
      port_.release();
      return 0;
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

std::int32_t ScaleUdc::Abre() {
  if (port_.join()) return 0;
  if (!port_.openFresh(portSettings(settings_), 512, 128, *this)) return DRVRET_NAOPRONTO;
  reading_.reset();
  return 0;
}

std::int32_t ScaleUdc::Habilita(DRVPARAM value) {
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
void ScaleUdc::askWeight() {
  if (!port_.isOpen()) return;
  if (settings_.udc30000) {
    KXAUX_SendCommChar(port_.handle(), kEot);
    return;
  }
  KXAUX_SetCommDtrRts(port_.handle(), -1, 0);
  KXAUX_Wait(kRtsPulseMs);
  KXAUX_SetCommDtrRts(port_.handle(), -1, 1);
}

std::int32_t ScaleUdc::LePeso(double* out) {
  if (!port_.isOpen()) return -1;
  const peripherals::ScaleFrame frame =
      peripherals::readScaleFrame(port_.handle(), kLf, kByteTimeoutMs);
  if (frame.complete() && enable_ != 0) {
    parseFrame(frame.text, settings_.udc30000, reading_);
    if (reading_.status != PESO_ESTAVEL) askWeight();
  }
  if (out != nullptr) *out = reading_.current;
  return reading_.status;
}

std::int32_t ScaleUdc::Limpa() {
  reading_.reset();
  port_.purge();
  return 0;
}

}  // namespace kx::scaleudc

KX_MODULE_ENTRY(kx::scaleudc::ScaleUdc)
