// The updater's emblem drawn with GDI, from the same look as on every
// toolkit.
#pragma once
#include "../win.h"

namespace kx::platform::programs {

// Made once, kept for the process's life.
HBITMAP upgraderEmblem();

}  // namespace kx::platform::programs
