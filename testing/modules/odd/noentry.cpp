// A library that exports neither `DriverProc` nor `_DriverProc`: not a module.
#include "kx/driverproc.h"

extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverEntry(std::uint32_t, std::uint32_t, DRVPARAM,
                                                         DRVPARAM) {
  return 1;
}
