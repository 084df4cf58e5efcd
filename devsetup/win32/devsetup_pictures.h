// The installer's pictures drawn with GDI, from the same looks as on every
// toolkit: the class pictures, the list's check mark and the program icon.
#pragma once
#include "kx/platform/win32/win.h"
#include "list_window.h"

namespace kx::devsetup::win32 {

ListPicture classPicture(int index);
ListPicture checkMarkPicture();
// Made once, kept for the process's life.
HICON programIcon();

}  // namespace kx::devsetup::win32
