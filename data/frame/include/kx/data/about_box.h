// The about box of the data modules that have nothing to configure
// (dbfdata, clientstd, clientbo): their answer to DM_CONFIGURE.
#pragma once
#include <cstdint>

#include "kx/driverproc.h"

namespace kx::data {

// Shows dialog 1 with the module's title, its version and the remark that it
// needs no configuration, owned by DM_CONFIGURE's window; 1 when it was
// shown and closed, -1 when it could not be shown.
std::int32_t ShowAboutBox(const char* title, DRVPARAM parentWindow);

}  // namespace kx::data
