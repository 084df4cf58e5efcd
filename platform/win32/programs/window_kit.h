// What the programs' Win32 windows share: the system's message font, child
// controls placed in pixels, and dialogs made from an empty in-memory
// template whose controls are added when they open, so that a window laid
// out in pixels still gets the dialog manager's keys (Tab, Enter, Esc).
#pragma once
#include <string>

#include "../win.h"

namespace kx::platform::programs {

// The font message boxes use, which wxWidgets gives its controls too; owned
// here for the process's life.
HFONT messageFont();

// A child control of `parent` in pixels, with the message font.
HWND addControl(HWND parent, const wchar_t* className, int id, const std::string& text, DWORD style,
                DWORD exStyle, int x, int y, int width, int height);

// A dialog with no controls: `style` adds to WS_POPUP; `proc` receives
// WM_INITDIALOG with `param`. Modal: the result EndDialog gave, or -1.
INT_PTR runEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param);
// Modeless: the window, or null.
HWND openEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param);

// Gives `window` its outer size and centres it on the screen.
void sizeAndCentre(HWND window, int width, int height);

// A control's rectangle in its parent's client coordinates.
RECT childRect(HWND control);

}  // namespace kx::platform::programs
