// The installer's windows on the Win32 API, over the same behaviour as the
// wxWidgets ones (InstallerClasses, the driver operations, ListModel): the
// main window, a modeless dialog laid out in pixels, and the add-driver
// dialog, a modal one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kx/devsetup/installer_screen.h"
#include "kx/platform/win32/win.h"
#include "list_window.h"

namespace kx::devsetup::win32 {

// Answers the uninstall question with kIdYes, kIdNo or kIdCancel: the
// system's message box unless a test puts another in its place (empty:
// the message box again).
using AskFunction = std::function<std::int32_t(HWND parent, const std::string& text,
                                               const std::string& caption, std::uint32_t flags)>;
void setAskFunction(AskFunction ask);

class DevsetupWindow {
 public:
  enum : int {
    kId = 1,
    kIdList = 1016,
    kIdDescriptionBox = 1004,
    kIdDriverBox = 1005,
    kIdModuleBox = 1006,
    kIdDescription = 1007,
    kIdDriver = 1008,
    kIdModule = 1009,
    kIdChange = 1018,
    kIdUninstall = 1017,
    kIdConfigure = 1019,
    kIdEnd = 5101,
  };

  // Makes the window and shows it. `endsProgram`: its destruction ends the
  // thread's message loop.
  explicit DevsetupWindow(bool endsProgram);
  ~DevsetupWindow();  // destroys the window if it is still up
  DevsetupWindow(const DevsetupWindow&) = delete;
  DevsetupWindow& operator=(const DevsetupWindow&) = delete;

  // Null once the window is gone (or when it could not be made).
  HWND handle() const { return hwnd_; }
  const devsetup::InstallerClasses& classes() const { return classes_; }
  ListWindow& list() { return *list_; }

 private:
  static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void build();
  void showDetails();
  std::int32_t selectedRow() const;
  void onCommand(int id, int code);
  void change();
  void uninstall();
  void configure();

  HWND hwnd_ = nullptr;
  bool endsProgram_;
  devsetup::InstallerClasses classes_;
  std::unique_ptr<ListWindow> list_;
};

// The add-driver dialog for one class.
class NovoDriver {
 public:
  enum : int { kId = 1, kIdSubTitle = 1002, kIdList = 1001, kIdOk = 5100, kIdCancel = 5101 };

  explicit NovoDriver(const devsetup::DeviceClass& deviceClass);
  ~NovoDriver();
  NovoDriver(const NovoDriver&) = delete;
  NovoDriver& operator=(const NovoDriver&) = delete;

  // Shows it modally, filled; its result (1 after a change, IDCANCEL).
  INT_PTR run(HWND parent);

 private:
  static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void build();
  void fill();
  void confirm();

  HWND hwnd_ = nullptr;
  devsetup::DeviceClass deviceClass_;
  std::unique_ptr<ListWindow> list_;
};

// The program's message loop, with the dialog manager's keys for `window`;
// ends when the loop is told to quit. The quit code.
int runMessageLoop(HWND window);

}  // namespace kx::devsetup::win32
