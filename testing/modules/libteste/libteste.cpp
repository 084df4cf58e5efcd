// kxlibteste.dll: a library loaded by name, built twice with different
// answers so a test can tell which copy was loaded.
#include "kx/platform/abi.h"

extern "C" KX_EXPORT int KxLibTesteQual() { return KX_LIBTESTE_VALUE; }
