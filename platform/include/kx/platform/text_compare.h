// The system's own case-blind text comparison (lstrcmpiA), for tests that
// check an order of the system's against it.
#pragma once

namespace kx::platform {

// False where the system has no such call (POSIX); else true and the sign
// of the comparison of the two Windows-1252 texts in *order.
bool systemCompareTextNoCase(const char* a, const char* b, int* order);

}  // namespace kx::platform
