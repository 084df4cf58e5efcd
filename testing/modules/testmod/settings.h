// testmod's settings in its section of korvanix.ini, through kxaux32.
#pragma once

namespace testmod {

// True when the section asks DM_OPEN to refuse.
bool readRefuseOpen();
// Writes the key DM_INSTALL leaves behind.
void writeInstalled();

}  // namespace testmod
