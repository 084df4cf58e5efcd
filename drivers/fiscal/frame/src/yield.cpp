#include "kx/fiscal/yield.h"

#include "kx/kxaux/time.h"
#include "kx/platform/clock.h"

namespace kx::fiscal {

std::int32_t DrvYield(IdleProc idle, std::uint32_t* deadline, std::int32_t set) {
  // Arming a deadline pumps nothing: kxaux's rule, wrap included.
  if (idle == nullptr || set != 0) return KXAUX_Yield(deadline, set);
  if (deadline != nullptr && *deadline != 0 &&
      kx::platform::tickDiff(kx::platform::tickCount(), *deadline) > 0) {
    return 1;
  }
  idle();
  return 0;
}

}  // namespace kx::fiscal
