// The dialog backend of the operating system the platform was built for:
// the Win32 one, or on POSIX the headless one.
#pragma once
#include "kx/platform/dialog.h"

namespace kx::platform {

const KxDialogBackend& nativeDialogBackend();
bool nativeDialogsHaveScreen();

}  // namespace kx::platform
