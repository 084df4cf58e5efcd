// Calling convention and linkage of kxaux32's exports.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

#define KXAUX_API extern "C" KX_EXPORT
// Exports take the standard Windows calling convention; the four log
// functions take the C convention.
#define KXAUX_CALL KX_STDCALL

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetVersion();
