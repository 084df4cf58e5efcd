// Shown dialogs read through the window manager: the dialog is a window of
// class "#32770" owned by this process, its controls are its child windows in
// template order. Every question to a control goes as a message the dialog's
// thread must answer, so each is sent with a time limit.
#include "kx/platform/dialog_probe.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "kx/platform/win32/win.h"

namespace kx::platform {
namespace {

// Windows answers the W calls in UTF-16; narrow() brings each text into this code page, the one
// ControlView promises.
constexpr UINT kCodePage = 1252;
// A dialog thread that takes longer than this to answer one message is stuck.
constexpr UINT kReplyMs = 2000;
// Pause between two looks at the window list, or at a dialog that is on its way out.
constexpr DWORD kPollMs = 20;

// The first call only asks for the size and the second fills the string. The length is passed
// explicitly, so no terminator is counted or written. An empty text returns early because
// WideCharToMultiByte fails on a length of zero.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(kCodePage, 0, text.data(), size, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(kCodePage, 0, text.data(), size, out.data(), n, "?", nullptr);
  return out;
}

// Window class names are compared without regard to case. The four-iterator std::equal makes texts
// of different length unequal, and the casts are needed because std::tolower is undefined for
// negative values.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A message the window's thread answers within kReplyMs; empty when it does not.
std::optional<LRESULT> ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  // Zero means a timeout or a failure. The control's own answer arrives through `result`, so an
  // answer of 0 stays distinct from no answer at all.
  if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, kReplyMs,
                          &result) == 0) {
    return std::nullopt;
  }
  // Back to a signed type, so that error answers such as CB_ERR and LB_ERR (-1) are negative for
  // the callers' checks.
  return static_cast<LRESULT>(result);
}

// Asks for the length, then for the text. WM_GETTEXT counts the terminator in its buffer size: for
// "OK" the length is 2, the buffer 3 and the copied count 2.
std::optional<std::string> windowText(HWND window) {
  const auto length = ask(window, WM_GETTEXTLENGTH);
  if (!length || *length < 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(*length) + 1, L'\0');
  const auto copied = ask(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                          reinterpret_cast<LPARAM>(text.data()));
  if (!copied || *copied < 0) return std::nullopt;
  // The text may have changed between the two messages, so the copied count decides, capped to
  // leave the terminator out.
  text.resize(std::min(static_cast<std::size_t>(*copied), text.size() - 1));
  return narrow(text);
}

std::string className(HWND window) {
  // A class name longer than 63 characters is cut; the names compared here are far shorter.
  wchar_t name[64] = {};
  const int n = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return narrow(std::wstring_view(name, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::optional<ControlKind> kindOf(const std::string& windowClass, LONG style) {
  if (sameName(windowClass, "Static")) return ControlKind::kStatic;
  if (sameName(windowClass, "Edit")) return ControlKind::kEdit;
  if (sameName(windowClass, "ComboBox")) return ControlKind::kComboBox;
  if (sameName(windowClass, "ListBox")) return ControlKind::kListBox;
  if (!sameName(windowClass, "Button")) return std::nullopt;
  // These four bits hold one number, not flags. BS_AUTORADIOBUTTON is 9, which contains the bit of
  // BS_DEFPUSHBUTTON (1), so only the whole value tells them apart.
  switch (style & 0x0F) {  // the button type bits
    case BS_PUSHBUTTON:
      return ControlKind::kButton;
    case BS_DEFPUSHBUTTON:
      return ControlKind::kDefaultButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      return ControlKind::kCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return ControlKind::kRadioButton;
    case BS_GROUPBOX:
      return ControlKind::kGroupBox;
    // Other button types, owner-drawn ones for example, leave the kind empty.
    default:
      return std::nullopt;
  }
}

// The items and selection of a combo or list box.
bool readItems(HWND window, bool combo, ControlView& view) {
  // The two classes use different messages for the same question, hence the choice at each step. A
  // negative count is an error answer and runs the loop zero times.
  const auto count = ask(window, combo ? CB_GETCOUNT : LB_GETCOUNT);
  if (!count) return false;
  for (LRESULT i = 0; i < *count; ++i) {
    const auto length =
        ask(window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i));
    if (!length) return false;
    std::wstring text(static_cast<std::size_t>(*length > 0 ? *length : 0) + 1, L'\0');
    const auto copied = ask(window, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return false;
    // An error answer of -1 becomes an empty item, and a count above the announced length is cut
    // to it.
    text.resize(
        static_cast<std::size_t>(std::clamp<LRESULT>(*copied, 0, *length > 0 ? *length : 0)));
    view.items.push_back(narrow(text));
  }
  const auto selection = ask(window, combo ? CB_GETCURSEL : LB_GETCURSEL);
  if (!selection) return false;
  // With nothing selected the answer is CB_ERR or LB_ERR; any negative answer is stored as -1.
  view.selection = *selection < 0 ? -1 : static_cast<std::int32_t>(*selection);
  return true;
}

// Id, class, style and enabled state come from the window manager without a message to the
// control. Text, check state and items go through ask(), and one unanswered question discards the
// whole control.
std::optional<ControlView> readControl(HWND window) {
  ControlView view;
  // Template ids are 16 bits: an unnamed control's 0xFFFF is -1.
  view.id = static_cast<std::int16_t>(GetDlgCtrlID(window) & 0xFFFF);
  view.className = className(window);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  view.kind = kindOf(view.className, style);
  view.enabled = IsWindowEnabled(window) != FALSE;
  // The control's own style bit. IsWindowVisible would also require its parents to be visible.
  view.visible = (style & WS_VISIBLE) != 0;
  auto text = windowText(window);
  if (!text) return std::nullopt;
  view.text = std::move(*text);
  if (view.kind == ControlKind::kCheckBox || view.kind == ControlKind::kRadioButton) {
    const auto check = ask(window, BM_GETCHECK);
    if (!check) return std::nullopt;
    // The third, indeterminate state of a check box counts as not checked.
    view.checked = *check == BST_CHECKED;
  }
  if (view.kind == ControlKind::kComboBox || view.kind == ControlKind::kListBox) {
    if (!readItems(window, view.kind == ControlKind::kComboBox, view)) return std::nullopt;
  }
  return view;
}

// One unreadable control makes the whole dialog unreadable, so a returned view is never missing a
// control that failed to answer.
std::optional<DialogView> readDialog(HWND dialog) {
  DialogView view;
  view.window = dialog;
  auto title = windowText(dialog);
  if (!title) return std::nullopt;
  view.title = std::move(*title);
  // The direct children only: a combo box's own parts are not the template's.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    auto control = readControl(child);
    if (!control) return std::nullopt;
    view.controls.push_back(std::move(*control));
  }
  // If the dialog is destroyed during the walk, GetWindow returns null and the loop ends as if the
  // list were complete. This check turns such a partial view into an empty answer.
  if (IsWindow(dialog) == FALSE) return std::nullopt;
  return view;
}

// Carries the filter into collect() and the windows found back out, through the one LPARAM that
// EnumWindows passes on.
struct Search {
  bool visibleOnly = true;
  std::vector<HWND> found;
};

// Returns TRUE for skipped windows too, because FALSE would end the enumeration. EnumWindows also
// visits the windows of other processes, hence the process check.
BOOL CALLBACK collect(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<Search*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  if (search.visibleOnly && IsWindowVisible(window) == FALSE) return TRUE;
  if (className(window) == "#32770") search.found.push_back(window);
  return TRUE;
}

std::vector<HWND> dialogsOfThisProcess(bool visibleOnly) {
  Search search;
  search.visibleOnly = visibleOnly;
  EnumWindows(&collect, reinterpret_cast<LPARAM>(&search));
  // The one taking input first: a dialog that opened another is disabled.
  std::stable_partition(search.found.begin(), search.found.end(),
                        [](HWND w) { return IsWindowEnabled(w) != FALSE; });
  return search.found;
}

// The same command a click on the button sends; without a Cancel button GetDlgItem gives a null
// handle and the command still goes out. It is posted, not sent, so a stuck dialog thread cannot
// hold the caller.
void postCancel(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

}  // namespace

// Unnamed controls share the id -1, so a search for it finds just the first. The pointer leads
// into `controls` and is good only while this view lives and its list is unchanged.
const ControlView* DialogView::control(std::int32_t id) const {
  for (const ControlView& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Looks before it checks the time, so even a timeout of 0 gets one look. A dialog that cannot be
// read yet is tried again in the next round. The deadline is tested between rounds only, so a slow
// dialog can stretch the wait.
std::optional<DialogView> waitForDialog(std::uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    for (HWND dialog : dialogsOfThisProcess(true)) {
      if (auto view = readDialog(dialog)) return view;
    }
    if (GetTickCount64() >= deadline) return std::nullopt;
    Sleep(kPollMs);
  }
}

// A window that is already gone counts as success. A dialog that ignores Cancel is still there at
// the deadline and gives false.
bool cancelDialog(WindowHandle dialog, std::uint32_t timeoutMs) {
  HWND window = static_cast<HWND>(dialog);
  if (IsWindow(window) == FALSE) return true;
  postCancel(window);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (IsWindow(window) != FALSE) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

// Hidden dialogs are included. Both messages are only posted, so the count tells how many dialogs
// were asked to go, not how many went.
std::size_t cancelAllDialogs() {
  const std::vector<HWND> dialogs = dialogsOfThisProcess(false);
  for (HWND dialog : dialogs) {
    postCancel(dialog);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  return dialogs.size();
}

}  // namespace kx::platform
