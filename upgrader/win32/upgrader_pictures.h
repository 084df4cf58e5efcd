// The updater's emblem drawn with GDI, from the same look as on every
// toolkit.
#pragma once
#include "kx/platform/win32/win.h"

namespace kx::upgrader::win32 {

// Made once, kept for the process's life.
HBITMAP upgraderEmblem();

}  // namespace kx::upgrader::win32
