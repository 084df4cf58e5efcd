// testmod's settings in its section of korvanix.ini.
#pragma once

namespace testmod {

// True when the section asks DM_OPEN to refuse.
bool refuseOpen();
// Writes the key DM_INSTALL leaves behind.
void writeInstalled();

}  // namespace testmod
