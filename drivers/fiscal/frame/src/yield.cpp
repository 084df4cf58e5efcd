#include "kx/fiscal/yield.h"

#include "kx/kxaux/time.h"
#include "kx/platform/clock.h"

namespace kx::fiscal {

std::int32_t DrvYield(IdleProc idle, std::uint32_t* deadline, std::int32_t set) {
  if (idle == nullptr) return KXAUX_Yield(deadline, set);
  std::uint32_t none = 0;
  if (deadline == nullptr) deadline = &none;
  if (set != 0) {
    if (*deadline != 0) {
      const std::uint32_t end = kx::platform::tickCount() + *deadline;
      // 0 reads as "no deadline": a wait that would end on the wrap ends a
      // tick later instead of never.
      *deadline = end != 0 ? end : 1;
    }
    return 0;
  }
  if (*deadline != 0 && kx::platform::tickDiff(kx::platform::tickCount(), *deadline) > 0) return 1;
  idle();
  return 0;
}

}  // namespace kx::fiscal
