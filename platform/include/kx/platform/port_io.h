// Input and output on the PC's I/O ports (the keyboard controller's 0x60 and
// 0x64), for drivers of devices that sit behind it.
//
// A process may use the ports only where the system lets it: Windows 9x
// does, Windows NT faults an `in` or `out` of a process without a port
// driver, and Linux gives a process no such access. portAccess() probes once
// per process copy of the platform, catching the fault, and says whether the
// calls below may be made; when it answers anything but 0 they do nothing
// (readPort answers 0xFF, as an absent port reads).
//
// Tests replace the ports through the seam in overrides.h (portIo).
#pragma once
#include <cstdint>

namespace kx::platform {

// 0 when this process may use the ports, else a WinError code
// (kErrAccessDenied where the system refuses).
std::uint32_t portAccess();
std::uint8_t readPort(std::uint16_t port);
void writePort(std::uint16_t port, std::uint8_t value);

}  // namespace kx::platform
