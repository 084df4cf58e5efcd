// The machine's own I/O ports, behind portAccess().
#pragma once
#include <cstdint>

namespace kx::platform::detail {

// Tries one harmless read and catches the fault the system raises when the
// process may not use the ports: 0, or a WinError code.
std::uint32_t probeNativePorts();
std::uint8_t nativeReadPort(std::uint16_t port);
void nativeWritePort(std::uint16_t port, std::uint8_t value);

}  // namespace kx::platform::detail
