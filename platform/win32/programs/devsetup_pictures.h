// The installer's pictures drawn with GDI, from the same looks as on every
// toolkit: the class pictures, the list's check mark and the program icon.
#pragma once
#include "../win.h"
#include "list_window.h"

namespace kx::platform::programs {

ListPicture classPicture(int index);
ListPicture checkMarkPicture();
// Made once, kept for the process's life.
HICON programIcon();

}  // namespace kx::platform::programs
