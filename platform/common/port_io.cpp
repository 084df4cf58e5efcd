// The ports of a simulated controller when a test supplies one, else the
// machine's own behind a probe made once.
#include "kx/platform/port_io.h"

#include "kx/platform/overrides.h"
#include "port_io_native.h"

namespace kx::platform {
namespace {

KxPortIo* supplied() {
  if (auto provider = overrideOf(&KxPlatformOverrides::portIo)) return provider();
  return nullptr;
}

std::uint32_t nativeAccess() {
  static const std::uint32_t verdict = detail::probeNativePorts();
  return verdict;
}

}  // namespace

std::uint32_t portAccess() {
  if (KxPortIo* ports = supplied()) return ports->ops->access(ports);
  return nativeAccess();
}

std::uint8_t readPort(std::uint16_t port) {
  if (KxPortIo* ports = supplied()) {
    return ports->ops->access(ports) == 0 ? ports->ops->read(ports, port) : 0xFF;
  }
  return nativeAccess() == 0 ? detail::nativeReadPort(port) : 0xFF;
}

void writePort(std::uint16_t port, std::uint8_t value) {
  if (KxPortIo* ports = supplied()) {
    if (ports->ops->access(ports) == 0) ports->ops->write(ports, port, value);
    return;
  }
  if (nativeAccess() == 0) detail::nativeWritePort(port, value);
}

}  // namespace kx::platform
