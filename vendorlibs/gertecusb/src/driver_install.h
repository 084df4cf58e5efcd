// The port driver "gnttec65" that lets the library reach the keyboard
// controller: opened, started, and installed when the system lacks it.
#pragma once
#include "kx/platform/port_driver.h"

namespace kx::gertecusb {

// The driver's device, starting the service and if need be installing it
// first; not open when none of that works.
kx::platform::PortDriver openPortDriver();
// Stops the service, then closes the device.
void closePortDriver(kx::platform::PortDriver& driver);

}  // namespace kx::gertecusb
