/*
 * Runs the installer's main window and its modal add-driver dialog. Each window object hands
 * itself to its dialog procedure through the init message, which stores the pointer in the dialog,
 * builds the controls and from then on routes commands to the object. In the main window a list
 * row is also the index into the class states, so each action takes the selected row, runs the
 * driver operation, then brings check mark, details and focus up to date. The message loop at the
 * end gives the modeless main window its dialog keys.
 */
#include "devsetup_windows.h"

#include "devsetup_pictures.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/platform/dialog.h"
#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/window_kit.h"

namespace kx::devsetup::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

using devsetup::ClassState;
using devsetup::DeviceClass;

constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 32;

// Local to the function, so it is constructed before its first use whatever the order of static
// initialisation.
AskFunction& currentAsk() {
  static AskFunction ask;
  return ask;
}

std::int32_t ask(HWND parent, const std::string& text, const std::string& caption,
                 std::uint32_t flags) {
  if (currentAsk()) return currentAsk()(parent, text, caption, flags);
  return platform::messageBox(parent, text.c_str(), caption.c_str(), flags);
}

// WS_TABSTOP puts each button in the Tab order, which the list also relies on when it passes the
// focus on.
HWND button(HWND parent, int id, const char* text, int x, int y, DWORD kind = BS_PUSHBUTTON) {
  return addControl(parent, L"Button", id, text, kind | WS_TABSTOP, 0, x, y, kButtonWidth,
                    kButtonHeight);
}

HWND staticText(HWND parent, int id, const char* text, int x, int y, int width, int height) {
  return addControl(parent, L"Static", id, text, SS_LEFT, 0, x, y, width, height);
}

HWND groupBox(HWND parent, int id, const char* text, int x, int y, int width, int height) {
  return addControl(parent, L"Button", id, text, BS_GROUPBOX, 0, x, y, width, height);
}

void setText(HWND window, int id, const std::string& text) {
  SetDlgItemTextW(window, id, wide(text).c_str());
}

}  // namespace

void setAskFunction(AskFunction function) { currentAsk() = std::move(function); }

// --- The main window ---

DevsetupWindow::DevsetupWindow(bool endsProgram) : endsProgram_(endsProgram) {
  // The init message arrives inside this call and sets hwnd_, so the test below tells whether the
  // window was made.
  openEmptyDialog(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, &DevsetupWindow::proc,
                  reinterpret_cast<LPARAM>(this));
  if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_SHOW);
}

DevsetupWindow::~DevsetupWindow() {
  if (hwnd_ != nullptr) {
    // Cleared first, because DestroyWindow sends WM_DESTROY at once and would otherwise post a
    // quit message to a loop that may serve other windows.
    endsProgram_ = false;
    DestroyWindow(hwnd_);
  }
}

// Messages before WM_INITDIALOG or after WM_NCDESTROY find no stored pointer and get FALSE, which
// leaves them to the dialog manager. TRUE means the message was dealt with here.
INT_PTR CALLBACK DevsetupWindow::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DevsetupWindow*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    self->build();
    return FALSE;  // the list has the focus
  }
  auto* self = reinterpret_cast<DevsetupWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      self->onCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      // The window is modeless, so it is destroyed directly; EndDialog is for modal dialogs.
      DestroyWindow(hwnd);
      return TRUE;
    case WM_DESTROY:
      if (self->endsProgram_) PostQuitMessage(0);
      return TRUE;
    // The last message a window gets. Forgetting the handle here makes handle() null and keeps the
    // destructor from destroying the window twice.
    case WM_NCDESTROY:
      self->hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

void DevsetupWindow::build() {
  SetWindowTextW(hwnd_, wide("Instalador de Dispositivos Korvanix").c_str());
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon()));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(programIcon()));
  sizeAndCentre(hwnd_, 602, 397);

  // Creation order is the Tab order, and the mnemonic of a static text goes to the control after
  // it, so this caption must come right before the list.
  staticText(hwnd_, -1, "&Tipo de Controlador:", 12, 12, 206, 17);
  list_ = std::make_unique<ListWindow>(hwnd_, kIdList, 14, 31, 281, 266, true);
  list_->showCheckMarks(true);
  list_->showPictures(true);
  list_->setCheckMarkPicture(checkMarkPicture());
  groupBox(hwnd_, kIdDescriptionBox, " Descrição: ", 306, 28, 276, 130);
  staticText(hwnd_, kIdDescription, "Nenhum", 316, 50, 251, 95);
  groupBox(hwnd_, kIdDriverBox, " Controlador atual", 305, 167, 276, 62);
  staticText(hwnd_, kIdDriver, "Nenhum", 316, 193, 259, 30);
  groupBox(hwnd_, kIdModuleBox, " Módulo Executável: ", 305, 236, 276, 62);
  staticText(hwnd_, kIdModule, "Nenhum", 316, 257, 259, 30);
  button(hwnd_, kIdChange, "&Alterar", 14, 314);
  button(hwnd_, kIdUninstall, "&Desinstalar", 116, 314);
  button(hwnd_, kIdConfigure, "&Configurar", 218, 314, BS_DEFPUSHBUTTON);
  button(hwnd_, kIdEnd, "&Fim", 477, 313);
  // The button style only gives the look of a default button; this message decides which button
  // Enter presses.
  SendMessageW(hwnd_, DM_SETDEFID, kIdConfigure, 0);

  // Rows are added in the order of classes_, so row n of the list is classes_[n]. selectedRow()
  // and the actions depend on that match.
  for (std::size_t row = 0; row < classes_.size(); ++row) {
    const DeviceClass& deviceClass = classes_[row].deviceClass;
    list_->append(deviceClass.title, static_cast<std::int32_t>(row),
                  classPicture(deviceClass.picture));
    list_->check(static_cast<std::int32_t>(row), classes_[row].installed);
  }
  // Setting the selection in code sends no notification, so the details are filled in by hand.
  list_->setSelection(0);
  showDetails();
  SetFocus(list_->handle());
}

// Gives -1 both for no selection and for a row outside classes_, so callers need a single test
// before indexing.
std::int32_t DevsetupWindow::selectedRow() const {
  const std::int32_t row = list_->selection();
  return classes_.contains(row) ? row : -1;
}

void DevsetupWindow::showDetails() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  const ClassState& state = classes_[static_cast<std::size_t>(row)];
  setText(hwnd_, kIdDescription, state.deviceClass.description);
  setText(hwnd_, kIdDriver, state.description);
  setText(hwnd_, kIdModule, state.moduleFile);
  // Only an installed driver can be removed or configured.
  EnableWindow(GetDlgItem(hwnd_, kIdUninstall), state.installed ? TRUE : FALSE);
  EnableWindow(GetDlgItem(hwnd_, kIdConfigure), state.installed ? TRUE : FALSE);
}

void DevsetupWindow::onCommand(int id, int code) {
  // The list is sorted out by its id first, since notification codes mean different things per
  // control: LBN_SELCHANGE is 1 and BN_CLICKED is 0.
  if (id == kIdList) {
    if (code == LBN_SELCHANGE) showDetails();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kIdChange:
      change();
      break;
    case kIdUninstall:
      uninstall();
      break;
    case kIdConfigure:
      configure();
      break;
    case kIdEnd:
      // Posted, not sent, so the button finishes handling its click before the window and its
      // controls are destroyed.
      PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
    default:
      break;  // Esc (IDCANCEL) leaves a frame window as it is
  }
}

void DevsetupWindow::change() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  {
    NovoDriver dialog(classes_[static_cast<std::size_t>(row)].deviceClass);
    dialog.run(hwnd_);
  }
  // Done whatever the dialog's result, since a failed installation followed by Cancel can also
  // leave the class without a driver. It must come before the check mark and details, which read
  // the new state.
  classes_.reread(static_cast<std::size_t>(row));
  list_->check(row, classes_[static_cast<std::size_t>(row)].installed);
  showDetails();
  SetFocus(list_->handle());
}

void DevsetupWindow::uninstall() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  // A reference, not a copy: after the removal, state.installed below reads the updated value and
  // clears the check mark.
  const ClassState& state = classes_[static_cast<std::size_t>(row)];
  // The second button, No, is the default, so a hasty Enter removes nothing. No and Cancel have
  // the same effect.
  const std::int32_t answer =
      ask(hwnd_, devsetup::uninstallQuestion(state), devsetup::kUninstallCaption,
          platform::kMbYesNoCancel | platform::kMbDefaultButton2 | platform::kMbIconInformation);
  if (answer == platform::kIdYes) {
    classes_.uninstall(static_cast<std::size_t>(row));
    list_->check(row, state.installed);
    showDetails();
  }
  SetFocus(list_->handle());
}

void DevsetupWindow::configure() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  devsetup::ConfiguraDriver(hwnd_, classes_[static_cast<std::size_t>(row)].deviceClass.key);
  SetFocus(list_->handle());
}

// --- The add-driver dialog ---

NovoDriver::NovoDriver(const DeviceClass& deviceClass) : deviceClass_(deviceClass) {}

NovoDriver::~NovoDriver() = default;

INT_PTR NovoDriver::run(HWND parent) {
  return runEmptyDialog(parent, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, &NovoDriver::proc,
                        reinterpret_cast<LPARAM>(this));
}

// Works as the main window's procedure does, but ends through EndDialog, whose value becomes the
// result of run().
INT_PTR CALLBACK NovoDriver::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<NovoDriver*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    self->build();
    self->fill();
    return FALSE;  // the list has the focus
  }
  auto* self = reinterpret_cast<NovoDriver*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kIdOk && HIWORD(wParam) == BN_CLICKED) {
        self->confirm();
      } else if (id == kIdCancel || id == IDCANCEL) {
        // The Cancel button, Esc and the close box end it as cancelled.
        EndDialog(hwnd, IDCANCEL);
      } else if (id == IDOK) {
        // Enter on a control that is no button: the default button's click.
        if (IsWindowEnabled(GetDlgItem(hwnd, kIdOk)) != 0) self->confirm();
      }
      return TRUE;
    }
    case WM_NCDESTROY:
      self->hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

void NovoDriver::build() {
  SetWindowTextW(hwnd_, wide("Adicionar Dispositivo").c_str());
  sizeAndCentre(hwnd_, 459, 347);
  staticText(hwnd_, kIdSubTitle, "&Controladores Disponíveis", 9, 11, 226, 34);
  list_ = std::make_unique<ListWindow>(hwnd_, kIdList, 10, 46, 430, 200, true);
  button(hwnd_, kIdOk, "Ok", 9, 266, BS_DEFPUSHBUTTON);
  button(hwnd_, kIdCancel, "Cancelar", 114, 266);
  SendMessageW(hwnd_, DM_SETDEFID, kIdOk, 0);
}

void NovoDriver::fill() {
  setText(hwnd_, kIdSubTitle, devsetup::offeredDriversTitle(deviceClass_));
  list_->clear();
  // Each row carries its driver's entry as client number, because row and entry can differ: if
  // entries 1 and 3 are offered, row 1 carries 3.
  for (const devsetup::OfferedDriver& driver : devsetup::offeredDrivers(deviceClass_)) {
    list_->append(driver.description, driver.entry);
  }
  // Without rows there is nothing to install. The disabled button also stops Enter, as the
  // procedure checks it before confirming.
  if (list_->model().count() == 0) {
    EnableWindow(GetDlgItem(hwnd_, kIdOk), FALSE);
  } else {
    list_->setSelection(0);
  }
  SetFocus(list_->handle());
}

void NovoDriver::confirm() {
  const std::int32_t row = list_->selection();
  if (row < 0) return;
  // The entry stored by fill(), not the row number, is what the driver operation takes.
  const auto n = static_cast<std::uint32_t>(list_->clientNumber(row));
  // A failed installation keeps the dialog open.
  if (devsetup::AlteraDriver(deviceClass_.key, n, hwnd_) != 0) EndDialog(hwnd_, 1);
}

int runMessageLoop(HWND window) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A message that IsDialogMessageW handled has already been dispatched, so it must not be
    // dispatched again. IsWindow covers the time between the window's destruction and the arrival
    // of the quit message.
    if (window != nullptr && IsWindow(window) != 0 && IsDialogMessageW(window, &message) != 0) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The loop ends on WM_QUIT, whose wParam is the value given to PostQuitMessage, 0 when the main
  // window closes.
  return static_cast<int>(message.wParam);
}

}  // namespace kx::devsetup::win32
