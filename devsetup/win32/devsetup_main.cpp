// devsetup32 on Windows: the main window, then the thread's message loop
// until it is closed.
#include "devsetup_windows.h"

int main() {
  kx::devsetup::win32::DevsetupWindow window(true);
  if (window.handle() == nullptr) return 1;
  return kx::devsetup::win32::runMessageLoop(window.handle());
}
