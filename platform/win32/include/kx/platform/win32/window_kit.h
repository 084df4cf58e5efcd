// What the programs' Win32 windows share: the system's message font and
// named fonts, child controls placed in pixels, and dialogs made from an
// empty in-memory template whose controls are added when they open, so that
// a window laid out in pixels still gets the dialog manager's keys (Tab,
// Enter, Esc); containers (pages, panels) inside them; push buttons drawn
// in a colour of their own.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/win32/win.h"

namespace kx::platform::win32 {

// A GDI object deleted at the end of a scope.
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  ~GdiObject() {
    if (object_ != nullptr) DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// A GDI object selected into a DC for a scope.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(dc_, old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The font message boxes use, which wxWidgets gives its controls too; owned
// here for the process's life.
HFONT messageFont();

// A font of `face`, `pixels` high (the characters, not the cell), made once
// and kept for the process's life. `fixedPitch`: where the face is missing,
// the one put in its place has fixed pitch too.
HFONT namedFont(const wchar_t* face, int pixels, bool bold, bool fixedPitch = false);

// A colour given as 0xRRGGBB.
COLORREF colourOf(std::uint32_t rgb);

// A child control of `parent` in pixels, with the message font.
HWND addControl(HWND parent, const wchar_t* className, int id, const std::string& text, DWORD style,
                DWORD exStyle, int x, int y, int width, int height);

// A dialog with no controls: `style` adds to WS_POPUP (unless it holds
// WS_CHILD); `proc` receives WM_INITDIALOG with `param`. Modal: the result
// EndDialog gave, or -1.
INT_PTR runEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param);
// Modeless: the window, or null.
HWND openEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param);

// A container for controls inside a dialog, in pixels (a page, a panel):
// the dialog manager's keys reach into it, and what its controls tell it
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR*) goes on to its parent.
// `exStyle`: WS_EX_CLIENTEDGE for a lowered panel.
HWND openContainer(HWND parent, int id, int x, int y, int width, int height, DWORD exStyle);

// A control anywhere inside `root` (its containers too) by identifier, or null.
HWND findControl(HWND root, int id);

// Sizes a static control to its text in its font, keeping its place.
void fitToText(HWND control);

// Draws an owner-drawn push button (BS_OWNERDRAW) as the system draws one,
// its text in `ink` (grey while disabled).
void drawButton(const DRAWITEMSTRUCT& item, COLORREF ink);

// Gives `window` its outer size and centres it on the screen.
void sizeAndCentre(HWND window, int width, int height);

// A control's rectangle in its parent's client coordinates.
RECT childRect(HWND control);

}  // namespace kx::platform::win32
