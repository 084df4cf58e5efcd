/*
 * Stores the port and model, sends the ENQ requests and, on each weight request while enabled,
 * reads one frame into the shared reading before reporting it.
 */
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
  // The number is not checked here: parseFrame answers a model it does not know with the
  // wrong-form status.
  settings_.model = section_.number("Modelo", kBp15);
}

void ScaleFz::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("Modelo", settings_.model);
}

// A closed port takes no request: sending would only spin out its time-out.
void ScaleFz::askWeight() {
  if (port().isOpen()) KXAUX_SendCommChar(port().handle(), kEnq);
}

std::int32_t ScaleFz::LePeso(double* out) {
  if (isEnabled()) {
    const peripherals::ScaleFrame frame =
        peripherals::readScaleFrame(port().handle(), kEtx, kByteTimeoutMs);
    // An incomplete frame leaves the reading as it was, so the previous state is reported again.
    if (frame.complete()) take(frame.text);
  }
  return report(out);
}

}  // namespace kx::scalefz

KX_MODULE_ENTRY(kx::scalefz::ScaleFz)
