#include "settings.h"

namespace testmod {

// Not wired yet: the profile exports of kxaux32 are still being written.
bool refuseOpen() { return false; }
void writeInstalled() {}

}  // namespace testmod
