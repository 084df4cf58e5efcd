// A module that, like a data or log module, adds a location to the context
// its host hands it, then goes back to its own default context.
#include "kx/driverproc.h"
#include "kx/storeaccess/store.h"

extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverProc(std::uint32_t, std::uint32_t message,
                                                        DRVPARAM p1, DRVPARAM p2) {
  if (message == DM_USER) {
    StoreSetContext(reinterpret_cast<KXRFCONTEXT*>(p1));
    const std::int32_t connected = StoreConnect(reinterpret_cast<const char*>(p2));
    StoreSetContext(nullptr);
    return connected;
  }
  return 1;
}
