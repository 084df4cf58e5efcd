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

// A closed port takes no request: sending would only spin out its time-out.
void ScaleUdc::askWeight() {
  if (!port().isOpen()) return;
  if (settings_.udc30000) {
    KXAUX_SendCommChar(port().handle(), kEot);
    return;
  }
  KXAUX_SetCommDtrRts(port().handle(), -1, 0);
  KXAUX_Wait(kRtsPulseMs);
  KXAUX_SetCommDtrRts(port().handle(), -1, 1);
}

// A frame that arrives while disabled is still taken off the port.
std::int32_t ScaleUdc::LePeso(double* out) {
  if (!port().isOpen()) return -1;
  const peripherals::ScaleFrame frame =
      peripherals::readScaleFrame(port().handle(), kLf, kByteTimeoutMs);
  if (frame.complete() && isEnabled()) take(frame.text);
  return report(out);
}

}  // namespace kx::scaleudc

KX_MODULE_ENTRY(kx::scaleudc::ScaleUdc)
