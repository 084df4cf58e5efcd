// A module whose entry point is exported only as `_DriverProc`: hosts look
// that name up when `DriverProc` is missing.
#include "kx/driverproc.h"

extern "C" KX_EXPORT std::int32_t KX_STDCALL _DriverProc(std::uint32_t, std::uint32_t message,
                                                         DRVPARAM, DRVPARAM) {
  switch (message) {
    case DM_LOAD:
    case DM_OPEN:
    case DM_CLOSE:
      return 1;
    case DM_USER:
      return 0x5F;  // proves this entry point answered
    default:
      return 0;
  }
}
