/*
 * Builds dialogs and child controls at run time, without resource scripts. A dialog starts from a
 * template made in memory that holds nothing but a style, and its procedure is expected to call
 * addControl, sizeAndCentre and the like on WM_INITDIALOG. Windows and controls are created under
 * the module that contains this code, and the controls share one font that is made on first use.
 */
#include "window_kit.h"

#include <vector>

#include "../wide_text.h"

namespace kx::platform::programs {
namespace {

// Looks the module up by the address of this very function, so the answer is right in a DLL as
// well as in a program. The reference count stays unchanged, so nobody has to release the module.
HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

// DLGTEMPLATE with no controls, no menu, the standard class and no title
// (the window sets its own); WORD-aligned as the system reads it.
std::vector<WORD> emptyTemplate(DWORD style) {
  std::vector<WORD> words;
  const DWORD full = style | WS_POPUP;
  words.push_back(LOWORD(full));
  words.push_back(HIWORD(full));
  // Seven words finish DLGTEMPLATE (two for the extended style, one for the control count, four
  // for position and size), and three stand for no menu, the standard class and an empty title.
  // `style` must not contain DS_SETFONT, as the system would then expect font data after these.
  words.insert(words.end(), 10, 0);
  return words;
}

}  // namespace

HFONT messageFont() {
  // The initializer runs once, on the first call. Since all controls share the handle, no caller
  // may delete it.
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) == 0) {
      return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }();
  return font;
}

HWND addControl(HWND parent, const wchar_t* className, int id, const std::string& text, DWORD style,
                DWORD exStyle, int x, int y, int width, int height) {
  // For a child window the menu argument carries the control's id, which WM_COMMAND later reports.
  HWND control = CreateWindowExW(
      exStyle, className, win32::wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
      height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), thisModule(), nullptr);
  if (control != nullptr)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont()), FALSE);
  return control;
}

// Returns only after the dialog has closed; the procedure must end it with EndDialog.
INT_PTR runEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param) {
  const std::vector<WORD> words = emptyTemplate(style);
  return DialogBoxIndirectParamW(thisModule(), reinterpret_cast<const DLGTEMPLATE*>(words.data()),
                                 parent, proc, param);
}

HWND openEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param) {
  // The template is needed only while the window is being created, so it may go when this returns.
  // The caller's message loop must pass messages through IsDialogMessage for the dialog keys to
  // work.
  const std::vector<WORD> words = emptyTemplate(style);
  return CreateDialogIndirectParamW(
      thisModule(), reinterpret_cast<const DLGTEMPLATE*>(words.data()), parent, proc, param);
}

void sizeAndCentre(HWND window, int width, int height) {
  // The work area is the primary monitor without the taskbar. With an area of 1920 by 1040 at 0,0,
  // a window of 800 by 600 lands at 560,220. One larger than the area gets a start outside it.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT childRect(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // A RECT is laid out as two POINTs, so both corners are converted in one call.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace kx::platform::programs
