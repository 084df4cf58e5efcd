// Dialogs on Windows: the template is laid out in memory as a DLGTEMPLATE
// and shown with DialogBoxIndirectParam (modal) or CreateDialogIndirectParam
// (modeless), texts converted at this boundary (wide_text.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/copy_terminated.h"
#include "../common/dialog_native.h"
#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/win.h"
// After windows.h.
#include <commdlg.h>

namespace kx::platform {
namespace {

using win32::narrow;
using win32::wide;

// The in-memory template: DLGTEMPLATE, then one DLGITEMTEMPLATE per control,
// each on a 4-byte boundary, strings in UTF-16.
class TemplateWriter {
 public:
  void word(WORD w) { bytes_.push_back(w); }
  void dword(DWORD d) {
    word(LOWORD(d));
    word(HIWORD(d));
  }
  void text(const char* t) {
    for (wchar_t c : wide(t)) word(static_cast<WORD>(c));
    word(0);
  }
  void align() {
    if (bytes_.size() % 2 != 0) word(0);
  }
  const DLGTEMPLATE* data() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  std::vector<WORD> bytes_;  // WORD-sized, so every start is WORD-aligned
};

struct ControlClass {
  WORD atom;
  DWORD style;
};

ControlClass classOf(const DialogControl& c) {
  DWORD style = WS_CHILD;
  if ((c.style & kCtlHidden) == 0) style |= WS_VISIBLE;
  if ((c.style & kCtlGroup) != 0) style |= WS_GROUP;
  if ((c.style & kCtlTabStop) != 0) style |= WS_TABSTOP;
  if ((c.style & kCtlDisabled) != 0) style |= WS_DISABLED;
  switch (c.kind) {
    case ControlKind::kStatic: {
      const DWORD align = (c.style & kCtlRight) != 0    ? SS_RIGHT
                          : (c.style & kCtlCenter) != 0 ? SS_CENTER
                                                        : SS_LEFT;
      return {0x0082, style | align};
    }
    case ControlKind::kButton:
      return {0x0080, style | BS_PUSHBUTTON};
    case ControlKind::kDefaultButton:
      return {0x0080, style | BS_DEFPUSHBUTTON};
    case ControlKind::kCheckBox:
      return {0x0080, style | BS_AUTOCHECKBOX};
    case ControlKind::kRadioButton:
      return {0x0080, style | BS_AUTORADIOBUTTON};
    case ControlKind::kGroupBox:
      return {0x0080, style | BS_GROUPBOX};
    case ControlKind::kEdit: {
      DWORD edit = style | WS_BORDER | ES_AUTOHSCROLL;
      if ((c.style & kCtlNumber) != 0) edit |= ES_NUMBER;
      if ((c.style & kCtlReadOnly) != 0) edit |= ES_READONLY;
      if ((c.style & kCtlMultiline) != 0) edit |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
      return {0x0081, edit};
    }
    case ControlKind::kComboBox: {
      DWORD combo = style | CBS_DROPDOWNLIST | WS_VSCROLL;
      if ((c.style & kCtlSort) != 0) combo |= CBS_SORT;
      return {0x0085, combo};
    }
    case ControlKind::kListBox: {
      DWORD list = style | LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
      if ((c.style & kCtlSort) != 0) list |= LBS_SORT;
      if ((c.style & kCtlTabStops) != 0) list |= LBS_USETABSTOPS;
      return {0x0083, list};
    }
  }
  return {0x0082, style};
}

TemplateWriter layOut(const DialogTemplate& t, bool modeless) {
  TemplateWriter w;
  DWORD style = DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  style |= modeless ? WS_VISIBLE : DS_MODALFRAME;
  w.dword(style);
  w.dword(0);
  w.word(static_cast<WORD>(t.controlCount));
  w.word(0);
  w.word(0);
  w.word(static_cast<WORD>(t.cx));
  w.word(static_cast<WORD>(t.cy));
  w.word(0);  // no menu
  w.word(0);  // the standard dialog class
  w.text(t.title);
  w.word(8);
  w.text("MS Shell Dlg");
  for (std::size_t i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    const ControlClass cls = classOf(c);
    w.align();
    w.dword(cls.style);
    w.dword(0);
    w.word(static_cast<WORD>(c.x));
    w.word(static_cast<WORD>(c.y));
    w.word(static_cast<WORD>(c.cx));
    w.word(static_cast<WORD>(c.cy));
    w.word(static_cast<WORD>(c.id));
    w.word(0xFFFF);
    w.word(cls.atom);
    const bool takesItems = c.kind == ControlKind::kComboBox || c.kind == ControlKind::kListBox;
    w.text(takesItems ? nullptr : c.text);
    w.word(0);  // no creation data
  }
  return w;
}

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

class Win32Dialog final : public DialogWindow {
 public:
  Win32Dialog(const DialogTemplate& t, DialogHandler& handler, bool modeless)
      : template_(t), handler_(handler), modeless_(modeless) {}

  HWND hwnd = nullptr;
  bool ended = false;
  std::intptr_t result = 0;

  static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<Win32Dialog*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      self->hwnd = hwnd;
      self->handler_.onInit(*self);
      return TRUE;
    }
    auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr) return FALSE;
    if (message == WM_COMMAND) {
      const auto id = static_cast<std::int32_t>(LOWORD(wParam));
      const auto code = static_cast<std::int32_t>(HIWORD(wParam));
      if (self->wanted(id, code)) self->handler_.onCommand(*self, id, code);
      return TRUE;
    }
    if (message == WM_SETCURSOR && self->busy_) {
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    if (message == WM_NCDESTROY) self->hwnd = nullptr;
    return FALSE;
  }

  WindowHandle handle() override { return hwnd; }
  const DialogTemplate& dialogTemplate() override { return template_; }

  std::uint32_t getText(std::int32_t id, char* buffer, std::uint32_t size) override {
    HWND item = GetDlgItem(hwnd, id);
    const int length = item != nullptr ? GetWindowTextLengthW(item) : 0;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    if (item != nullptr) GetWindowTextW(item, text.data(), length + 1);
    return copyTerminated(narrow(text.c_str()), buffer, size);
  }
  void setText(std::int32_t id, const char* text) override {
    SetDlgItemTextW(hwnd, id, wide(text).c_str());
  }
  void setTitle(const char* text) override { SetWindowTextW(hwnd, wide(text).c_str()); }

  bool isChecked(std::int32_t id) override { return IsDlgButtonChecked(hwnd, id) == BST_CHECKED; }
  void setChecked(std::int32_t id, bool checked) override {
    CheckDlgButton(hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }

  std::int32_t addItem(std::int32_t id, const char* text) override {
    const std::wstring w = wide(text);
    const LRESULT r =
        send(id, combo(id) ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
    return r < 0 ? -1 : static_cast<std::int32_t>(r);
  }
  void clearItems(std::int32_t id) override {
    send(id, combo(id) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  }
  std::int32_t itemCount(std::int32_t id) override {
    const LRESULT r = send(id, combo(id) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    return r < 0 ? -1 : static_cast<std::int32_t>(r);
  }
  std::uint32_t itemText(std::int32_t id, std::int32_t index, char* buffer,
                         std::uint32_t size) override {
    const bool isCombo = combo(id);
    const LRESULT length = send(id, isCombo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
    if (length < 0) return copyTerminated({}, buffer, size);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    send(id, isCombo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return copyTerminated(narrow(text.c_str()), buffer, size);
  }
  std::int32_t selection(std::int32_t id) override {
    const LRESULT r = send(id, combo(id) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    return r < 0 ? -1 : static_cast<std::int32_t>(r);
  }
  void select(std::int32_t id, std::int32_t index) override {
    send(id, combo(id) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  void setTabStops(std::int32_t id, const std::int32_t* stops, std::int32_t count) override {
    std::vector<INT> tabs(stops, stops + (count > 0 ? count : 0));
    send(id, LB_SETTABSTOPS, tabs.size(), reinterpret_cast<LPARAM>(tabs.data()));
  }
  void limitText(std::int32_t id, std::uint32_t characters) override {
    send(id, EM_LIMITTEXT, characters, 0);
  }

  void enable(std::int32_t id, bool enabled) override {
    if (HWND item = GetDlgItem(hwnd, id)) EnableWindow(item, enabled ? TRUE : FALSE);
  }
  bool isEnabled(std::int32_t id) override {
    HWND item = GetDlgItem(hwnd, id);
    return item != nullptr && IsWindowEnabled(item) != FALSE;
  }
  void show(std::int32_t id, bool visible) override {
    if (HWND item = GetDlgItem(hwnd, id)) ShowWindow(item, visible ? SW_SHOW : SW_HIDE);
  }
  bool isVisible(std::int32_t id) override {
    // The control's own flag: the dialog itself may not be visible yet.
    HWND item = GetDlgItem(hwnd, id);
    return item != nullptr && (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  void setFocus(std::int32_t id) override {
    if (HWND item = GetDlgItem(hwnd, id)) {
      SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    }
  }
  void setBusy(bool busy) override {
    busy_ = busy;
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW)));
  }

  void postCommand(std::int32_t id) override {
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
  }
  void end(std::intptr_t value) override {
    if (ended) return;
    ended = true;
    result = value;
    if (modeless_) {
      DestroyWindow(hwnd);
    } else {
      EndDialog(hwnd, value);
    }
  }

  std::int32_t messageBox(const char* text, const char* caption, std::uint32_t flags) override {
    return MessageBoxW(hwnd, wide(text).c_str(), wide(caption).c_str(), flags);
  }
  std::intptr_t runChild(const DialogTemplate& child, DialogHandler& handler) override {
    return runDialog(child, handler, hwnd);
  }

 private:
  const DialogControl* control(std::int32_t id) const {
    for (std::size_t i = 0; i < template_.controlCount; ++i) {
      if (template_.controls[i].id == id) return &template_.controls[i];
    }
    return nullptr;
  }
  bool combo(std::int32_t id) const {
    const DialogControl* c = control(id);
    return c != nullptr && c->kind == ControlKind::kComboBox;
  }
  LRESULT send(std::int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(hwnd, id, message, wParam, lParam);
  }
  // The notifications the handlers hear, as the other backends send them.
  bool wanted(std::int32_t id, std::int32_t code) const {
    const DialogControl* c = control(id);
    if (c == nullptr) return code == kNotifyClicked;  // Escape, the close box
    switch (c->kind) {
      case ControlKind::kEdit:
        return code == kNotifyChange;
      case ControlKind::kComboBox:
        return code == kNotifySelChange;
      case ControlKind::kListBox:
        return code == kNotifySelChange || code == kNotifyDblClick;
      case ControlKind::kStatic:
      case ControlKind::kGroupBox:
        return false;
      default:
        return code == kNotifyClicked;
    }
  }

  const DialogTemplate& template_;
  DialogHandler& handler_;
  bool modeless_;
  bool busy_ = false;
};

std::intptr_t runDialogWin32(const DialogTemplate* t, DialogHandler* handler, void* parent) {
  const TemplateWriter laidOut = layOut(*t, false);
  Win32Dialog dialog(*t, *handler, false);
  const INT_PTR r = DialogBoxIndirectParamW(thisModule(), laidOut.data(), static_cast<HWND>(parent),
                                            &Win32Dialog::proc, reinterpret_cast<LPARAM>(&dialog));
  return r == -1 && !dialog.ended ? kDialogNotShown : static_cast<std::intptr_t>(r);
}

std::int32_t messageBoxWin32(void* parent, const char* text, const char* caption,
                             std::uint32_t flags) {
  return MessageBoxW(static_cast<HWND>(parent), wide(text).c_str(), wide(caption).c_str(), flags);
}

DialogWindow* openModelessWin32(const DialogTemplate* t, DialogHandler* handler, void* parent,
                                std::uint32_t placement, bool* seen) {
  const TemplateWriter laidOut = layOut(*t, true);
  auto dialog = std::make_unique<Win32Dialog>(*t, *handler, true);
  HWND hwnd =
      CreateDialogIndirectParamW(thisModule(), laidOut.data(), static_cast<HWND>(parent),
                                 &Win32Dialog::proc, reinterpret_cast<LPARAM>(dialog.get()));
  if (hwnd == nullptr) return nullptr;
  if ((placement & kModelessTopmost) != 0) {
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  }
  *seen = true;
  return dialog.release();
}

bool pumpModelessWin32(DialogWindow* window) {
  auto* dialog = static_cast<Win32Dialog*>(window);
  MSG msg;
  while (!dialog->ended && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The host's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (dialog->hwnd != nullptr && IsDialogMessageW(dialog->hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return !dialog->ended && dialog->hwnd != nullptr;
}

void closeModelessWin32(DialogWindow* window) {
  std::unique_ptr<Win32Dialog> dialog(static_cast<Win32Dialog*>(window));
  if (dialog->hwnd != nullptr) DestroyWindow(dialog->hwnd);
}

std::int32_t chooseOpenFileWin32(void* parent, const char* filters, const char* defaultExtension,
                                 char* path, std::uint32_t size) {
  // Room for any path, so a long one is reported at its full length rather
  // than cut.
  std::vector<char> buffer(32768, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = static_cast<HWND>(parent);
  ofn.lpstrFilter = filters;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrDefExt = defaultExtension;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn) == 0) return -1;
  const std::size_t length = std::strlen(buffer.data());
  if (size > 0) {
    const std::size_t copied = std::min<std::size_t>(length, size - 1);
    std::memcpy(path, buffer.data(), copied);
    path[copied] = '\0';
  }
  return static_cast<std::int32_t>(length);
}

const KxDialogBackend win32Backend = {runDialogWin32,    messageBoxWin32,    openModelessWin32,
                                      pumpModelessWin32, closeModelessWin32, chooseOpenFileWin32};

}  // namespace

const KxDialogBackend& nativeDialogBackend() { return win32Backend; }

WindowHandle focusWindow() { return GetFocus(); }

WindowHandle topLevelOf(WindowHandle window) {
  if (window == nullptr) return nullptr;
  return GetAncestor(static_cast<HWND>(window), GA_ROOT);
}

void enableWindow(WindowHandle window, bool enabled) {
  if (window != nullptr) EnableWindow(static_cast<HWND>(window), enabled ? TRUE : FALSE);
}

bool nativeDialogsHaveScreen() { return true; }

}  // namespace kx::platform
