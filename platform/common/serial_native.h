// What a backend supplies to the serial-port layer in serial.cpp: its own
// ports, as the same operations table the test seam uses.
#pragma once
#include <cstdint>

#include "kx/platform/overrides.h"

namespace kx::platform::detail {

// Opens the machine's port COM<number> exclusively. Null and *error (a
// WinError) on failure.
KxSerialPort* openNativeSerial(unsigned number, std::uint32_t* error);

}  // namespace kx::platform::detail
