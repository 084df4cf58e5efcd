// The library's debug file, ".\RepTec65debug.txt" in the current folder. It
// is written only when someone created it: a missing file turns the output
// off. Each line is appended on its own (opened and closed every time), so
// the file can be looked at, emptied or removed while the keyboard runs.
#pragma once
#include "kx/platform/abi.h"

namespace kx::gertecusb {

// One message: "<time> = <message>"; the message brings its own line end.
void debugLine(const char* message) noexcept;
// printf-style; the message is cut at 511 bytes.
void debugf(const char* format, ...) noexcept KX_PRINTF_CHECK(1);

}  // namespace kx::gertecusb
