// oplogstd.d32: the standard operation log module.
#include <exception>

#include "kx/driverproc.h"
#include "std_module.h"

namespace {

kx::oplog::stdlog::StdLogModule& module() {
  static kx::oplog::stdlog::StdLogModule instance;
  return instance;
}

}  // namespace

extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverProc(std::uint32_t driverId,
                                                        std::uint32_t message, DRVPARAM p1,
                                                        DRVPARAM p2) {
  try {
    return module().serve(driverId, message, p1, p2);
  } catch (...) {
    return message < DM_USER ? 0 : DRVRET_ERRO;
  }
}
