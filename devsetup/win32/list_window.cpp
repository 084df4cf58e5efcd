/*
 * Implements a list control as a window class of its own, with the rows, selection and scroll
 * position kept in a model. Keys, characters, clicks and scroll commands go to the model, which
 * answers with a change record; one routine turns that record into repaints, a notification to the
 * parent and a new scroll bar position. Painting only reads the state. The picture vector runs
 * parallel to the model's rows, and row height and page height must be recomputed together
 * whenever font, size or pictures change.
 */
#include "list_window.h"

#include <windowsx.h>

#include <algorithm>

#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/window_kit.h"

namespace kx::devsetup::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

using devsetup::ListChange;
using devsetup::ListColumns;
using devsetup::ListKey;
using devsetup::ListScroll;

// Looks the module up by the address of this very function, which gives the right handle in a DLL
// as well as in a program. The reference count is left alone, so nothing has to be released.
HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

void registerClass(WNDPROC proc) {
  // A static initialiser runs once per process, so further lists do not register the same class
  // name again.
  static const bool registered = [proc] {
    WNDCLASSW c{};
    // With this style the second press of a double click arrives as a double-click message, which
    // handle() leaves to the system, so the model sees one click.
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = proc;
    c.hInstance = thisModule();
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = ListWindow::kClassName;
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
}

}  // namespace

ListWindow::ListWindow(HWND parent, int id, int x, int y, int width, int height, bool scrollBar)
    : id_(id), scrollBar_(scrollBar), font_(messageFont()) {
  registerClass(&ListWindow::proc);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (scrollBar) style |= WS_VSCROLL;
  // The result is not needed: WM_NCCREATE arrives during this call and stores the handle through
  // the `this` passed as last argument. For a child window the menu argument carries the control
  // id.
  CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", style, x, y, width, height, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), thisModule(), this);
  updateScrollBar();
}

ListWindow::~ListWindow() {
  if (hwnd_ != nullptr) {
    // Cut off first, so the messages sent during destruction go to the default procedure and not
    // to an object being torn down. If the parent has already destroyed the window, hwnd_ is null
    // and nothing is done.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK ListWindow::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ListWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // Null before WM_NCCREATE and after WM_NCDESTROY; such messages get the default treatment.
  auto* self = reinterpret_cast<ListWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    self->hwnd_ = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->handle(message, wParam, lParam);
}

LRESULT ListWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Tab and the arrows come here; Enter and Esc stay the dialog's.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETFONT:
      // The font is only borrowed: the sender keeps ownership and must keep it alive while the
      // list uses it.
      font_ = reinterpret_cast<HFONT>(wParam);
      recomputeRows();
      if (LOWORD(lParam) != 0) refreshAll();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      // The number of rows in a page follows from the client height, so the model must learn of it
      // before the repaint.
      recomputeRows();
      refreshAll();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole area itself
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (onKey(wParam)) return 0;
      break;
    case WM_CHAR: {
      // Called for its effect: if no row height is known yet, this computes it and gives the model
      // its page height before the model acts. onKey() and onScroll() do the same.
      rowHeight();
      const ListChange change = model_.character(static_cast<std::uint32_t>(wParam));
      if (!change.handled) break;
      apply(change);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // SetFocus delivers WM_SETFOCUS before it returns, so focused_ is already true when the
      // clicked row is repainted.
      if (GetFocus() != hwnd_) SetFocus(hwnd_);
      apply(model_.click(GET_Y_LPARAM(lParam), rowHeight()));
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      // The focus only changes how the selected row looks, so that row alone is redrawn.
      refreshRow(model_.selection());
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      refreshRow(model_.selection());
      return 0;
    case WM_VSCROLL:
      if (onScroll(LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    case LB_GETCOUNT:
      return model_.count();
    case LB_GETCURSEL:
      return model_.selection();
    case LB_GETITEMDATA:
      return model_.contains(static_cast<std::int32_t>(wParam))
                 ? model_.clientNumber(static_cast<std::int32_t>(wParam))
                 : LB_ERR;
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
      const auto row = static_cast<std::int32_t>(wParam);
      if (!model_.contains(row)) return LB_ERR;
      const std::wstring text = wide(model_.row(row).text);
      if (message == LB_GETTEXT) {
        // Copies the terminator too, so the caller's buffer needs one character more than
        // LB_GETTEXTLEN reports; the length returned leaves it out.
        std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<wchar_t*>(lParam));
      }
      return static_cast<LRESULT>(text.size());
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Keys without a meaning here still go to the model as kOther, and the model decides whether they
// count as handled. False passes the key to the default procedure.
bool ListWindow::onKey(WPARAM key) {
  ListKey which = ListKey::kOther;
  switch (key) {
    case VK_TAB:
      // The high bit of GetKeyState tells that the key is down; the low bit is only its toggle
      // state.
      which = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? ListKey::kShiftTab : ListKey::kTab;
      break;
    case VK_PRIOR:
      which = ListKey::kPageUp;
      break;
    case VK_NEXT:
      which = ListKey::kPageDown;
      break;
    case VK_HOME:
      which = ListKey::kHome;
      break;
    case VK_END:
      which = ListKey::kEnd;
      break;
    case VK_UP:
      which = ListKey::kUp;
      break;
    case VK_DOWN:
      which = ListKey::kDown;
      break;
    default:
      break;
  }
  rowHeight();
  const ListChange change = model_.key(which);
  if (!change.handled) return false;
  // Since WM_GETDLGCODE claims Tab for the list, the dialog manager no longer moves the focus, and
  // the list has to do it. TRUE asks for the previous control.
  if (which == ListKey::kTab || which == ListKey::kShiftTab) {
    HWND dialog = GetParent(hwnd_);
    HWND next = GetNextDlgTabItem(dialog, hwnd_, which == ListKey::kShiftTab ? TRUE : FALSE);
    if (next != nullptr) SetFocus(next);
  }
  apply(change);
  return true;
}

bool ListWindow::onScroll(WORD code, WORD position) {
  ListScroll kind;
  switch (code) {
    case SB_TOP:
      kind = ListScroll::kTop;
      break;
    case SB_BOTTOM:
      kind = ListScroll::kBottom;
      break;
    case SB_LINEUP:
      kind = ListScroll::kLineUp;
      break;
    case SB_LINEDOWN:
      kind = ListScroll::kLineDown;
      break;
    case SB_PAGEUP:
      kind = ListScroll::kPageUp;
      break;
    case SB_PAGEDOWN:
      kind = ListScroll::kPageDown;
      break;
    case SB_THUMBTRACK:
      kind = ListScroll::kThumbTrack;
      break;
    // Other codes, such as the end of a scroll, change nothing in the model and go to the default
    // procedure.
    default:
      return false;
  }
  rowHeight();
  // The position counts only for a thumb drag. It is a row number, because updateScrollBar() sets
  // the range in rows.
  apply(model_.scroll(kind, position));
  return true;
}

std::int32_t ListWindow::append(const std::string& text, std::int32_t clientNumber,
                                ListPicture picture) {
  const std::int32_t row = model_.append(text, clientNumber);
  // Width and height are tracked separately and may come from different pictures: 32 by 20
  // followed by 16 by 40 gives 32 and 40. All rows share one height, so a larger picture changes
  // every row.
  if (!picture.empty() && (picture.width > widestPicture_ || picture.height > tallestPicture_)) {
    widestPicture_ = std::max(widestPicture_, picture.width);
    tallestPicture_ = std::max(tallestPicture_, picture.height);
    if (showPictures_) recomputeRows();
  }
  // Pushed even when empty, so that pictures_ keeps one entry per row and paint() can index it by
  // row.
  pictures_.push_back(std::move(picture));
  updateScrollBar();
  return row;
}

void ListWindow::clear() {
  // Both must be emptied together to stay parallel. The largest picture sizes are kept, so columns
  // and row height do not shrink.
  model_.clear();
  pictures_.clear();
  updateScrollBar();
  refreshAll();
}

void ListWindow::check(std::int32_t row, bool checked) {
  model_.check(row, checked);
  refreshAll();
}

void ListWindow::refreshAll() {
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void ListWindow::showCheckMarks(bool show) { showCheckMarks_ = show; }

void ListWindow::showPictures(bool show) {
  showPictures_ = show;
  recomputeRows();
}

void ListWindow::setCheckMarkPicture(ListPicture picture) {
  checkMark_ = std::move(picture);
  recomputeRows();
}

std::int32_t ListWindow::rowHeight() {
  if (rowHeight_ < 0) recomputeRows();
  return rowHeight_;
}

void ListWindow::recomputeRows() {
  // Used when there is no window or its font cannot be measured. Without a window the client
  // height is 0 as well.
  int charHeight = 13;
  RECT client{};
  if (hwnd_ != nullptr) {
    HDC dc = GetDC(hwnd_);
    {
      // The inner block ends before ReleaseDC, so the previous font is selected again while the
      // device context is still valid.
      Selected font(dc, font_);
      TEXTMETRICW metrics{};
      if (GetTextMetricsW(dc, &metrics) != 0) charHeight = metrics.tmHeight;
    }
    ReleaseDC(hwnd_, dc);
    GetClientRect(hwnd_, &client);
  }
  rowHeight_ = devsetup::listRowHeight(charHeight, checkMark_.empty() ? 0 : checkMark_.height,
                                       showPictures_, tallestPicture_);
  // The page height depends on the row height just computed, so the two are updated together.
  model_.setPageHeight(client.bottom - client.top, rowHeight_);
}

void ListWindow::updateScrollBar() {
  if (!scrollBar_ || hwnd_ == nullptr) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // With a page of 1 the thumb can reach the last row: 15 rows give positions 0 to 14. The bar
  // follows the selection, not the top row; an empty list or no selection gives 0.
  info.nMax = std::max(0, model_.count() - 1);
  info.nPage = 1;
  info.nPos = std::max(0, model_.selection());
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

void ListWindow::refreshRow(std::int32_t row) {
  // Rows scrolled off above need no repaint, and the test also drops -1, no selection. For
  // example, with top 3 and height 34, row 5 covers 68 to 102.
  if (hwnd_ == nullptr || row < model_.top()) return;
  const int height = rowHeight();
  RECT client{};
  GetClientRect(hwnd_, &client);
  const RECT area{0, (row - model_.top()) * height, client.right,
                  (row - model_.top() + 1) * height};
  InvalidateRect(hwnd_, &area, FALSE);
}

void ListWindow::apply(const ListChange& change) {
  if (change.selectionChanged) {
    // A new top row shifts everything on screen; otherwise only the rows that lost and gained the
    // selection differ.
    if (change.topChanged) {
      refreshAll();
    } else {
      refreshRow(change.oldSelection);
      refreshRow(model_.selection());
    }
    // Sent after the model has changed, because the parent reads the new selection while handling
    // this message.
    SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(id_, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(hwnd_));
  }
  updateScrollBar();
}

void ListWindow::paint(HDC dc) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // Background erasing is switched off in handle(), so this fill is what removes old contents.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Selected font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);

  const int height = rowHeight();
  const ListColumns columns = devsetup::listColumns(showPictures_, widestPicture_, showCheckMarks_,
                                                    checkMark_.empty() ? 0 : checkMark_.width);
  // Stops at the first row starting below the client area, so a partly visible last row is still
  // drawn.
  for (std::int32_t row = model_.top(), y = 0; row < model_.count() && y < client.bottom;
       ++row, y += height) {
    const ListPicture& picture = pictures_[static_cast<std::size_t>(row)];
    if (showPictures_ && !picture.empty()) {
      // Centred in the row: a picture 16 high in a row of 34 starts 9 pixels down.
      picture.draw(dc, columns.picture, y + (height - picture.height) / 2);
    }
    if (showCheckMarks_ && !checkMark_.empty() && model_.isChecked(row)) {
      checkMark_.draw(dc, columns.checkMark, y + (height - checkMark_.height) / 2);
    }
    const RECT area{columns.text, y, client.right, y + height};
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    if (row == model_.selection()) {
      // The block puts the old pen and brush back before the text is drawn. Black on black makes
      // the bar with focus; black around white makes the outline without it.
      Selected pen(dc, GetStockObject(BLACK_PEN));
      Selected brush(dc, GetStockObject(focused_ ? BLACK_BRUSH : WHITE_BRUSH));
      Rectangle(dc, area.left, area.top, area.right, area.bottom);
      if (focused_) ink = RGB(255, 255, 255);
    }
    SetTextColor(dc, ink);
    const std::wstring text = wide(model_.row(row).text);
    TextOutW(dc, columns.text + ListColumns::kTextIndent, y + (height - metrics.tmHeight) / 2,
             text.c_str(), static_cast<int>(text.size()));
  }
}

}  // namespace kx::devsetup::win32
