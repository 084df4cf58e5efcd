// What a backend supplies to process.cpp: its own started programs, as the
// same operations table the test seam uses.
#pragma once
#include <cstdint>

#include "kx/platform/overrides.h"

namespace kx::platform::detail {

// Starts `commandLine`; null and *error (a WinError) on failure.
KxProcess* startNativeProcess(const char* commandLine, const char* workingFolder,
                              std::uint32_t show, std::uint32_t* error);

}  // namespace kx::platform::detail
