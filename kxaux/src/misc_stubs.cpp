// Calls of an older interface (3-D controls, a dialog hook) that the fiscal
// drivers still import. There is nothing left for them to do.
#include "kx/kxaux/misc.h"

namespace {
std::int32_t nothingToDo(std::uint32_t) { return 1; }
}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_RegisterCTL3D(std::uint32_t instance) {
  return nothingToDo(instance);
}
KXAUX_API std::int32_t KXAUX_CALL KXAUX_UnregisterCTL3D(std::uint32_t instance) {
  return nothingToDo(instance);
}
KXAUX_API std::int32_t KXAUX_CALL KXAUX_RegisterHookDlg(std::uint32_t instance) {
  return nothingToDo(instance);
}
KXAUX_API std::int32_t KXAUX_CALL KXAUX_UnregisterHookDlg(std::uint32_t instance) {
  return nothingToDo(instance);
}
