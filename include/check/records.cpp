// Compiles every shared host-record header in every build, so the layout
// asserts beside each record are checked on each target (the 32-bit product
// above all) even before a module includes them.
#include "kx/driverproc.h"
