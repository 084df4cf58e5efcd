#include "kx/kxaux.h"

KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetVersion() { return 0x00020000u; }
