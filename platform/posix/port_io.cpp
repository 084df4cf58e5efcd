// Linux gives a process no access to the keyboard controller's ports (that
// would take ioperm and root, and the kernel's own i8042 driver owns them):
// refused as Windows NT refuses a process without a port driver.
#include "../common/port_io_native.h"
#include "kx/platform/errors.h"

namespace kx::platform::detail {

std::uint32_t probeNativePorts() { return kErrAccessDenied; }
std::uint8_t nativeReadPort(std::uint16_t) { return 0xFF; }
void nativeWritePort(std::uint16_t, std::uint8_t) {}

}  // namespace kx::platform::detail
