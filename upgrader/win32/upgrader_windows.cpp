/*
 * Runs the updater's interface in Win32 dialogs: a main form with a menu page and a processing
 * page, and a modal version dialog. Messages taken by run or serve pass through dispatch, which
 * offers key presses to the screen object before the dialog manager. Clicks, keys and the
 * automatic run reach that object through step, and it answers through the view methods, which
 * change the texts, the log and the page shown. The count of running steps is shared by step and
 * close, so that a close asked for during a step waits for the outermost one to end.
 */
#include "upgrader_windows.h"

#include <commctrl.h>

#include "kx/platform/dialog.h"
#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/window_kit.h"
#include "kx/upgrader/updater_forms.h"
#include "upgrader_pictures.h"

namespace kx::upgrader::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

namespace forms = upgrader::forms;
using upgrader::UpdaterKey;
using upgrader::UpdaterScreen;

// Local to the function, so it is constructed on first use, whatever the order in which other
// statics start. It stays empty until setUpdaterBoxFunction fills it, and setting an empty
// function brings the platform's message box back.
UpdaterBoxFunction& currentBox() {
  static UpdaterBoxFunction box;
  return box;
}

void box(HWND parent, const std::string& text, const char* caption, std::uint32_t flags) {
  if (currentBox()) {
    currentBox()(parent, text, caption, flags);
  } else {
    platform::messageBox(parent, text.c_str(), caption, flags);
  }
}

// The form's font, which its controls take unless they have their own.
HFONT formFont() { return namedFont(L"Arial", 11, false); }

// Returns the control so that calls can be nested around addControl; a null control passes
// through. WM_SETFONT does not give the control ownership, so the font must outlive it.
HWND withFont(HWND control, HFONT font) {
  if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void setText(HWND control, const std::string& text) { SetWindowTextW(control, wide(text).c_str()); }

// An edit control breaks lines at CR LF only.
std::string editLines(const std::string& text) {
  std::string out;
  // Room for one added CR per eight characters; a text with more line breaks only makes the string
  // grow.
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n". An LF at
    // index 0 has nothing before it and gets its CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Maroon ink on the face colour, for the labels drawn in it.
INT_PTR maroonLabel(HDC dc) {
  // The brush is the dialog procedure's direct result for WM_CTLCOLORSTATIC, not one passed
  // through DWLP_MSGRESULT. It is a system brush, so nobody deletes it.
  SetTextColor(dc, colourOf(forms::kMaroon));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

bool isMenuButton(int id) {
  return id == UpgraderWindow::kIdBotVerificar || id == UpgraderWindow::kIdBotRestaurar ||
         id == UpgraderWindow::kIdBotFinalizar;
}

// Counts a running step for as long as it runs, even when it throws.
class Running {
 public:
  explicit Running(int& count) : count_(count) { ++count_; }
  ~Running() { --count_; }
  // A copy would count down a second time for a single count up.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  int& count_;
};

}  // namespace

void setUpdaterBoxFunction(UpdaterBoxFunction function) { currentBox() = std::move(function); }

// Digits count from the main row and from the numeric pad. With Num Lock off the pad sends
// navigation keys instead, which give kOther.
UpdaterKey updaterKey(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_RETURN:
      return UpdaterKey::kEnter;
    case VK_ESCAPE:
      return UpdaterKey::kEscape;
    case '0':
    case VK_NUMPAD0:
      return UpdaterKey::kZero;
    case '1':
    case VK_NUMPAD1:
      return UpdaterKey::kOne;
    case '2':
    case VK_NUMPAD2:
      return UpdaterKey::kTwo;
    default:
      return UpdaterKey::kOther;
  }
}

// --- The version dialog ---

bool VersionDialog::run(HWND owner, const std::string& text, const std::string& message) {
  // The window keeps this object's address in DWLP_USER, so it has to be destroyed before run
  // returns.
  VersionDialog dialog;
  HWND hwnd = openEmptyDialog(owner, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, &VersionDialog::proc,
                              reinterpret_cast<LPARAM>(&dialog));
  if (hwnd == nullptr) return false;
  setText(GetDlgItem(hwnd, kIdTexto), editLines(text));
  setText(GetDlgItem(hwnd, kIdLMensagem), message);
  // Modal as a dialog box is: the owner takes no input until it ends.
  const bool ownerEnabled = owner != nullptr && IsWindowEnabled(owner) != 0;
  // Only an owner that was enabled is disabled here and enabled again below; one that was already
  // disabled stays so.
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  // The dialog manager selects the whole text of an edit it focuses; the
  // text is there to be read from its start.
  HWND texto = GetDlgItem(hwnd, kIdTexto);
  SetFocus(texto);
  SendMessageW(texto, EM_SETSEL, 0, 0);
  // A loop of its own, so that its keys reach it before its controls.
  MSG m;
  while (!dialog.answer_ && IsWindow(hwnd) != 0) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. Either ends the loop without an answer,
    // and run then returns false.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));  // for the outer loop
      break;
    }
    if (m.message == WM_KEYDOWN && (m.hwnd == hwnd || IsChild(hwnd, m.hwnd) != 0)) {
      // An empty answer lets the key go on to the dialog manager, for scrolling the text or moving
      // the focus; a key that answers is consumed here.
      const std::optional<bool> answer = upgrader::versionDialogAnswer(updaterKey(m.wParam));
      if (answer) {
        dialog.answer_ = answer;
        continue;
      }
    }
    if (IsDialogMessageW(hwnd, &m) == 0) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Enabled before the dialog is destroyed: Windows passes activation on at that moment, and a
  // disabled owner would lose it to some other window.
  if (ownerEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(hwnd) != 0) DestroyWindow(hwnd);
  return dialog.answer_.value_or(false);
}

INT_PTR CALLBACK VersionDialog::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    reinterpret_cast<VersionDialog*>(lParam)->build(hwnd);
    return FALSE;  // the text has the focus
  }
  auto* self = reinterpret_cast<VersionDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages that come before WM_INITDIALOG has stored the pointer, or after WM_NCDESTROY has
  // cleared it, get the default handling.
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // The close box (Esc is the loop's before the dialog manager's).
      if (LOWORD(wParam) == IDCANCEL) self->answer_ = false;
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdLMensagem) {
        return maroonLabel(reinterpret_cast<HDC>(wParam));
      }
      return FALSE;  // the read-only text on the face colour, the system's own
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

void VersionDialog::build(HWND hwnd) {
  setText(hwnd, forms::kDialogTitle);
  // The size of the client area. AdjustWindowRectEx widens it by the caption and borders, moving
  // left and top below zero, hence the subtractions for the outer size.
  RECT outer{0, 0, 474, 435};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  sizeAndCentre(hwnd, outer.right - outer.left, outer.bottom - outer.top);
  // Created with no size: the font is set first and the label then fitted, because the text's
  // extent depends on the font.
  fitToText(
      withFont(addControl(hwnd, L"Static", kIdLabel1, forms::kInformacoes, SS_LEFT, 0, 8, 8, 0, 0),
               formFont()));
  withFont(addControl(hwnd, L"Edit", kIdTexto, "",
                      ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                      WS_EX_CLIENTEDGE, 8, 24, 457, 345),
           namedFont(L"Courier New", 13, true, true));
  withFont(
      addControl(hwnd, L"Static", kIdLMensagem, "", SS_CENTER | SS_NOPREFIX, 0, 12, 376, 449, 49),
      namedFont(L"Tahoma", 19, true));
}

// --- The main form ---

UpgraderWindow::UpgraderWindow(const std::string& folder, const std::vector<std::string>& arguments,
                               bool endsProgram)
    : endsProgram_(endsProgram) {
  // Runs once per process, and before the dialog opens, because build needs the tab control's
  // class registered.
  static const bool commonControls = [] {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    return InitCommonControlsEx(&classes) != 0;
  }();
  (void)commonControls;
  // The return value is not needed: proc stores the handle and builds the controls at
  // WM_INITDIALOG, before this call returns. If hwnd_ is still null, no window opened.
  openEmptyDialog(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, &UpgraderWindow::proc,
                  reinterpret_cast<LPARAM>(this));
  if (hwnd_ == nullptr) return;
  UpdaterView& view = *this;
  // Made after the controls, so that a view method called from its constructor finds them.
  screen_ = std::make_unique<UpdaterScreen>(view, folder, arguments);
  ShowWindow(hwnd_, SW_SHOW);
  afterShow();
}

UpgraderWindow::~UpgraderWindow() {
  if (hwnd_ != nullptr) {
    // Cleared first, so that WM_DESTROY posts no quit message to a thread that may go on without
    // this window. The members still exist while DestroyWindow sends its messages to proc.
    endsProgram_ = false;
    DestroyWindow(hwnd_);
  }
}

HWND UpgraderWindow::control(int id) const {
  // The controls sit inside nested containers, such as the version labels in the menu page's
  // panel. GetDlgItem on the form would look at its direct children only.
  return hwnd_ == nullptr ? nullptr : findControl(hwnd_, id);
}

INT_PTR CALLBACK UpgraderWindow::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<UpgraderWindow*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    self->build();
    return FALSE;  // the first button has the focus
  }
  auto* self = reinterpret_cast<UpgraderWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;
  // The last message a window gets. Nulling hwnd_ here is how step, close, dispatch and the
  // destructor learn that the window is gone.
  if (message == WM_NCDESTROY) {
    self->hwnd_ = nullptr;
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    return FALSE;
  }
  return self->handle(message, wParam, lParam);
}

INT_PTR UpgraderWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Sent when the user changes the tab. TCM_SETCURSEL does not send it, so showMenu and
      // showProcessing call showPage themselves.
      if (header->hwndFrom == paginas_ && header->code == TCN_SELCHANGE) showPage();
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!isMenuButton(static_cast<int>(item->CtlID))) return FALSE;
      drawButton(*item, colourOf(forms::kMaroon));
      // A dialog procedure's return value only says that the message was handled; the result for
      // the sender goes in DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      switch (GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) {
        case kIdLProcesso:
          return maroonLabel(reinterpret_cast<HDC>(wParam));
        case kIdMemo: {
          // Read-only, but a text to read: the window colour, not the face.
          const auto dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
          SetBkColor(dc, GetSysColor(COLOR_WINDOW));
          return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        default:
          return FALSE;
      }
    case kAutomaticRunMessage:
      step([this] { screen_->automaticRun(); });
      return TRUE;
    // The posted end and the close box share one path, so both wait for a running step.
    case kEndMessage:
    case WM_CLOSE:
      close();
      return TRUE;
    case WM_DESTROY:
      if (endsProgram_) PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

void UpgraderWindow::build() {
  setText(hwnd_, forms::kMainTitle);
  // The outer size this time; the client area read next is what remains inside the frame.
  sizeAndCentre(hwnd_, 719, 503);
  RECT client{};
  GetClientRect(hwnd_, &client);

  // The page control fills the form; the pages lie over its display area.
  paginas_ =
      withFont(addControl(hwnd_, WC_TABCONTROLW, kIdPaginas, "", WS_CLIPSIBLINGS | TCS_FIXEDWIDTH,
                          0, 0, 0, client.right, client.bottom),
               formFont());
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  for (const char* page : {forms::kMenuPage, forms::kProcessingPage}) {
    std::wstring text = wide(page);
    item.pszText = text.data();
    // The count is the index past the last tab: 0 for the menu page, then 1 for the processing
    // page. menuShowing relies on this order.
    const auto index = SendMessageW(paginas_, TCM_GETITEMCOUNT, 0, 0);
    SendMessageW(paginas_, TCM_INSERTITEMW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
  }
  RECT tab{};
  SendMessageW(paginas_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  // Fixes the width and keeps the height the font gave. It comes before TCM_ADJUSTRECT, whose
  // display area depends on the height of the tabs.
  SendMessageW(paginas_, TCM_SETITEMSIZE, 0, MAKELPARAM(kTabWidth, tab.bottom - tab.top));
  RECT display = client;
  SendMessageW(paginas_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const int width = display.right - display.left;
  const int height = display.bottom - display.top;
  // Both pages are children of the form, not of the tab control, and share one rectangle; showPage
  // shows one and hides the other.
  tabMenu_ = openContainer(hwnd_, kIdTabMenu, display.left, display.top, width, height, 0);
  tabProcessamento_ =
      openContainer(hwnd_, kIdTabProcessamento, display.left, display.top, width, height, 0);
  // Below the pages in the stacking order; with WS_CLIPSIBLINGS the tab control then does not
  // paint over them.
  SetWindowPos(paginas_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  buildMenuPage();
  buildProcessingPage();
  showPage();
}

void UpgraderWindow::buildMenuPage() {
  const struct {
    int id;
    const char* text;
    int y;
  } buttons[] = {{kIdBotVerificar, forms::kBotVerificar, 144},
                 {kIdBotRestaurar, forms::kBotRestaurar, 192},
                 {kIdBotFinalizar, forms::kBotFinalizar, 368}};
  for (const auto& b : buttons) {
    withFont(addControl(tabMenu_, L"Button", b.id, b.text, BS_OWNERDRAW | WS_TABSTOP, 0, 187, b.y,
                        329, 41),
             namedFont(L"Tahoma", 19, true));
  }
  HWND panel = openContainer(tabMenu_, kIdPanel1, 8, 10, 688, 121, WS_EX_CLIENTEDGE);
  HWND image = addControl(panel, L"Static", kIdImage1, "", SS_BITMAP, 0, 8, 9, 64, 64);
  SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(upgraderEmblem()));
  withFont(addControl(panel, L"Static", kIdLVersaoAtual, forms::kVersaoAtual,
                      SS_CENTER | SS_NOPREFIX, 0, 91, 8, 521, 33),
           namedFont(L"Tahoma", 13, true));
  withFont(addControl(panel, L"Static", kIdLVersaoAtualizador, forms::kVersaoAtualizador,
                      SS_CENTER | SS_NOPREFIX, 0, 91, 48, 521, 65),
           namedFont(L"Tahoma", 13, true));
}

void UpgraderWindow::buildProcessingPage() {
  fitToText(withFont(addControl(tabProcessamento_, L"Static", kIdLProcesso, "",
                                SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 6, 11, 0, 0),
                     namedFont(L"Tahoma", 21, true)));
  HWND memo = withFont(addControl(tabProcessamento_, L"Edit", kIdMemo, "",
                                  ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL |
                                      WS_HSCROLL | WS_VSCROLL | WS_TABSTOP,
                                  WS_EX_CLIENTEDGE, 6, 47, 689, 386),
                       formFont());
  SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);  // a long log is kept whole
}

void UpgraderWindow::afterShow() {
  // A failed screen is not asked what to do next; the form only posts its own end.
  if (screen_->failed()) {
    end();
    return;
  }
  switch (screen_->afterShow()) {
    case UpdaterScreen::AfterShow::kNothing:
      break;
    case UpdaterScreen::AfterShow::kAutomaticRun:
      // Posted, so that the constructor returns first and the run starts from a message loop.
      PostMessageW(hwnd_, kAutomaticRunMessage, 0, 0);
      break;
    case UpdaterScreen::AfterShow::kEnd:
      end();
      break;
  }
}

void UpgraderWindow::onCommand(int id, int code) {
  switch (id) {
    case kIdBotVerificar:
      if (code == BN_CLICKED) step([this] { screen_->verificar(); });
      break;
    case kIdBotRestaurar:
      if (code == BN_CLICKED) step([this] { screen_->restaurar(); });
      break;
    case kIdBotFinalizar:
      if (code == BN_CLICKED) step([this] { screen_->finalizar(); });
      break;
    case IDOK: {
      // Enter that the form left to its controls: the focused button's click.
      HWND focus = GetFocus();
      // Zero when nothing has the focus or the focused control is hidden, so Enter cannot click a
      // menu button while the processing page covers the menu.
      const int focused = focus != nullptr && IsWindowVisible(focus) != 0 ? GetDlgCtrlID(focus) : 0;
      // Owner-drawn buttons cannot be the default button, so the dialog manager reports Enter as
      // IDOK. The call goes one level deep, as a menu button's id has its own case above.
      if (isMenuButton(focused)) onCommand(focused, BN_CLICKED);
      break;
    }
    default:
      break;  // Esc the form left alone (outside the menu) does nothing
  }
}

// Steps can nest: an action that calls keepAlive serves messages, and one of them may start
// another step. running_ then goes 1, 2, 1, 0, and a held close is carried out only at 0, so the
// window is not destroyed beneath the outer action.
void UpgraderWindow::step(const std::function<void()>& action) {
  {
    Running running(running_);
    action();
  }
  if (running_ == 0 && closeAsked_ && hwnd_ != nullptr) {
    closeAsked_ = false;
    DestroyWindow(hwnd_);
  }
}

void UpgraderWindow::close() {
  // Not under a running step (an update half-installed, a dialog on
  // screen): it closes once that step is done.
  if (running_ > 0) {
    closeAsked_ = true;
  } else if (hwnd_ != nullptr) {
    DestroyWindow(hwnd_);
  }
}

// The selected index alone is not enough. With two tabs, index 0 is the menu; once showProcessing
// has deleted that tab, index 0 is the processing page.
bool UpgraderWindow::menuShowing() {
  return SendMessageW(paginas_, TCM_GETITEMCOUNT, 0, 0) == 2 &&
         SendMessageW(paginas_, TCM_GETCURSEL, 0, 0) == 0;
}

void UpgraderWindow::showPage() {
  const bool menu = menuShowing();
  HWND shown = menu ? tabMenu_ : tabProcessamento_;
  ShowWindow(shown, SW_SHOW);
  ShowWindow(menu ? tabProcessamento_ : tabMenu_, SW_HIDE);
  HWND focus = GetFocus();
  // Focus left on the hidden page would go on taking the keys. The tab control lies outside both
  // pages, so focus moves off it too.
  if (focus == nullptr || IsChild(shown, focus) == 0) {
    SetFocus(control(menu ? kIdBotVerificar : kIdMemo));
  }
}

void UpgraderWindow::setCurrentVersion(const std::string& text) {
  setText(control(kIdLVersaoAtual), text);
}

void UpgraderWindow::setStatus(const std::string& text) {
  HWND label = control(kIdLProcesso);
  setText(label, text);
  // Fitted after the text is set, as the label's size follows from its text.
  fitToText(label);
}

void UpgraderWindow::appendLog(const std::string& line) {
  HWND memo = control(kIdMemo);
  const int end = GetWindowTextLengthW(memo);
  // An empty selection at the end makes the replacement an append; the FALSE below keeps it out of
  // the undo buffer.
  SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(line + "\r\n").c_str()));
}

// Deletes the menu's tab, so that the user cannot go back while the work runs. A second call finds
// one tab and deletes nothing.
void UpgraderWindow::showProcessing() {
  SetWindowTextW(control(kIdMemo), L"");
  if (SendMessageW(paginas_, TCM_GETITEMCOUNT, 0, 0) == 2) {
    SendMessageW(paginas_, TCM_DELETEITEM, 0, 0);
  }
  // Deleting the selected tab leaves none selected, so the remaining one is selected here.
  SendMessageW(paginas_, TCM_SETCURSEL, 0, 0);
  showPage();
}

// Puts the menu's tab back at index 0, which moves the processing tab to 1. The log keeps its text
// until the next showProcessing.
void UpgraderWindow::showMenu() {
  if (SendMessageW(paginas_, TCM_GETITEMCOUNT, 0, 0) == 1) {
    std::wstring text = wide(forms::kMenuPage);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(paginas_, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(paginas_, TCM_SETCURSEL, 0, 0);
  showPage();
}

bool UpgraderWindow::confirmVersion(const std::string& text, const std::string& message) {
  // The form is the owner and stays disabled meanwhile. The dialog's own loop does not use
  // dispatch, so its keys do not reach the screen object.
  return VersionDialog::run(hwnd_, text, message);
}

void UpgraderWindow::errorBox(const std::string& text) {
  box(hwnd_, text, forms::kErrorCaption, platform::kMbOk | platform::kMbIconError);
}

void UpgraderWindow::warningBox(const std::string& text) {
  box(hwnd_, text, forms::kWarningCaption, platform::kMbOk | platform::kMbIconWarning);
}

void UpgraderWindow::keepAlive() { serve(); }

void UpgraderWindow::end() {
  // Posted, not closed at once, so that the caller finishes before the window goes.
  if (hwnd_ != nullptr) PostMessageW(hwnd_, kEndMessage, 0, 0);
}

void UpgraderWindow::dispatch(MSG& message) {
  // screen_ is still null while its constructor runs, and messages served then skip the key
  // handling.
  if (hwnd_ != nullptr && screen_ != nullptr && message.message == WM_KEYDOWN &&
      (message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd) != 0)) {
    bool used = false;
    step([&] { used = screen_->key(updaterKey(message.wParam)); });
    if (used) return;
  }
  // hwnd_ is tested again because the step above may have carried out a held close and destroyed
  // the window.
  if (hwnd_ != nullptr && IsDialogMessageW(hwnd_, &message) != 0) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Handles what is queued without waiting, then returns to the work that called keepAlive. WM_QUIT
// is posted again and ends the pump, since the outer loop would otherwise not see it.
void UpgraderWindow::serve() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the program's loop
      return;
    }
    dispatch(message);
  }
}

// Ends at WM_QUIT and returns its code, which is 0 when WM_DESTROY posted it. That happens only
// with endsProgram_ set; without it, closing the form does not end this loop.
int UpgraderWindow::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

}  // namespace kx::upgrader::win32
