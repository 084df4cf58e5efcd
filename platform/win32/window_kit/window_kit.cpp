#include "kx/platform/win32/window_kit.h"

#include <map>
#include <tuple>
#include <vector>

#include "kx/platform/win32/wide_text.h"

namespace kx::platform::win32 {
namespace {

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
  const DWORD full = (style & WS_CHILD) != 0 ? style : style | WS_POPUP;
  words.push_back(LOWORD(full));
  words.push_back(HIWORD(full));
  words.insert(words.end(), 10, 0);
  return words;
}

INT_PTR CALLBACK containerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                        SendMessageW(GetParent(hwnd), message, wParam, lParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // A brush, returned as it is: the parent's or its default one.
      return static_cast<INT_PTR>(SendMessageW(GetParent(hwnd), message, wParam, lParam));
    default:
      return FALSE;
  }
}

BOOL CALLBACK matchId(HWND window, LPARAM param) {
  auto* wanted = reinterpret_cast<std::pair<int, HWND>*>(param);
  if (GetDlgCtrlID(window) != wanted->first) return TRUE;
  wanted->second = window;
  return FALSE;
}

std::wstring windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

HFONT namedFont(const wchar_t* face, int pixels, bool bold, bool fixedPitch) {
  static std::map<std::tuple<std::wstring, int, bool, bool>, HFONT> fonts;
  HFONT& font = fonts[{face, pixels, bold, fixedPitch}];
  if (font == nullptr) {
    font = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       fixedPitch ? FIXED_PITCH | FF_MODERN : DEFAULT_PITCH | FF_DONTCARE, face);
  }
  return font;
}

COLORREF colourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

HFONT messageFont() {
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
  HWND control = CreateWindowExW(
      exStyle, className, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), thisModule(), nullptr);
  if (control != nullptr)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont()), FALSE);
  return control;
}

INT_PTR runEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param) {
  const std::vector<WORD> words = emptyTemplate(style);
  return DialogBoxIndirectParamW(thisModule(), reinterpret_cast<const DLGTEMPLATE*>(words.data()),
                                 parent, proc, param);
}

HWND openEmptyDialog(HWND parent, DWORD style, DLGPROC proc, LPARAM param) {
  const std::vector<WORD> words = emptyTemplate(style);
  return CreateDialogIndirectParamW(
      thisModule(), reinterpret_cast<const DLGTEMPLATE*>(words.data()), parent, proc, param);
}

HWND openContainer(HWND parent, int id, int x, int y, int width, int height, DWORD exStyle) {
  HWND container = openEmptyDialog(parent, WS_CHILD | WS_VISIBLE | DS_CONTROL, &containerProc, 0);
  if (container == nullptr) return nullptr;
  SetWindowLongPtrW(container, GWLP_ID, id);
  if (exStyle != 0) {
    SetWindowLongPtrW(container, GWL_EXSTYLE, GetWindowLongPtrW(container, GWL_EXSTYLE) | exStyle);
  }
  SetWindowPos(container, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return container;
}

HWND findControl(HWND root, int id) {
  std::pair<int, HWND> wanted{id, nullptr};
  EnumChildWindows(root, &matchId, reinterpret_cast<LPARAM>(&wanted));
  return wanted.second;
}

void fitToText(HWND control) {
  const std::wstring text = windowText(control);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT area{0, 0, 0, 0};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CALCRECT | ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  SetWindowPos(control, nullptr, 0, 0, area.right, area.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(GetParent(control), nullptr, TRUE);
}

void drawButton(const DRAWITEMSTRUCT& item, COLORREF ink) {
  RECT area = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  DrawFrameControl(item.hDC, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const std::wstring text = windowText(item.hwndItem);
  HGDIOBJ old = SelectObject(
      item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetBkMode(item.hDC, TRANSPARENT);
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  SetTextColor(item.hDC, disabled ? GetSysColor(COLOR_GRAYTEXT) : ink);
  RECT textArea = area;
  if (pushed) OffsetRect(&textArea, 1, 1);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textArea,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(item.hDC, old);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = area;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(item.hDC, &focus);
  }
}

void sizeAndCentre(HWND window, int width, int height) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT childRect(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace kx::platform::win32
