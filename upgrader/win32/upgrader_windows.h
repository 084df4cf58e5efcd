// The updater's windows on the Win32 API, over the same behaviour as the
// wxWidgets ones (UpdaterScreen and the update run): the main form, a
// modeless dialog laid out in pixels whose two pages share a tab control,
// the version dialog with a modal loop of its own, and the message boxes.
// Both windows see the keys before their controls do.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/platform/win32/win.h"
#include "kx/upgrader/updater_forms.h"
#include "kx/upgrader/updater_screen.h"

namespace kx::upgrader::win32 {

// Shows an updater message box: the system's, unless a test puts another
// in its place (empty: the system's again).
using UpdaterBoxFunction = std::function<void(HWND parent, const std::string& text,
                                              const std::string& caption, std::uint32_t flags)>;
void setUpdaterBoxFunction(UpdaterBoxFunction box);

// The updater's key for a virtual-key code.
upgrader::UpdaterKey updaterKey(WPARAM virtualKey);

// TDlgInfoVer: a package's version, date and description. It has no
// buttons: Enter or '1' confirm it, Esc, '0' or the close box cancel it.
class VersionDialog {
 public:
  enum : int { kIdLabel1 = 2000, kIdTexto = 2001, kIdLMensagem = 2002 };

  // Shows `text` (lines ending in "\n") and `message` modally over
  // `owner`; true when confirmed.
  static bool run(HWND owner, const std::string& text, const std::string& message);

 private:
  VersionDialog() = default;
  static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void build(HWND hwnd);

  std::optional<bool> answer_;
};

// TMain: a menu page for the operator ("-manual") and a processing page
// with the status and the log. Without "-manual" the update runs as soon
// as the window is shown; then the window closes and the version file's
// command starts.
class UpgraderWindow final : public upgrader::forms::MainFormIds, private upgrader::UpdaterView {
 public:
  // Posted once the window shows, when the update runs by itself.
  static constexpr UINT kAutomaticRunMessage = 0x8065;
  // Posted when the behaviour ends the program: the window closes on it.
  static constexpr UINT kEndMessage = WM_APP + 1;
  static constexpr int kTabWidth = 150;

  // Makes the window and shows it. `folder`: the updater's folder (Windows
  // path); `arguments`: the version file, then optionally "-manual".
  // `endsProgram`: its destruction ends the thread's message loop.
  UpgraderWindow(const std::string& folder, const std::vector<std::string>& arguments,
                 bool endsProgram);
  ~UpgraderWindow();  // destroys the window if it is still up
  UpgraderWindow(const UpgraderWindow&) = delete;
  UpgraderWindow& operator=(const UpgraderWindow&) = delete;

  // Null once the window is gone.
  HWND handle() const { return hwnd_; }
  // A control of the form, of its pages or of its panel.
  HWND control(int id) const;
  upgrader::UpdaterScreen& screen() { return *screen_; }
  bool menuShowing() override;

  // Serves one message as the program's loop does: the form's keys first,
  // then the dialog manager's, then the window's.
  void dispatch(MSG& message);
  // Serves what is queued, and returns.
  void serve();
  // The program's loop, until the quit message; its code.
  int run();

 private:
  static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
  void build();
  void buildMenuPage();
  void buildProcessingPage();
  void afterShow();
  void onCommand(int id, int code);
  void showPage();
  // Runs a step of the behaviour; the window closes only once no step is
  // running, however often it was asked to meanwhile.
  void step(const std::function<void()>& action);
  void close();

  // UpdaterView.
  void setCurrentVersion(const std::string& text) override;
  void setStatus(const std::string& text) override;
  void appendLog(const std::string& line) override;
  void showProcessing() override;
  void showMenu() override;
  bool confirmVersion(const std::string& text, const std::string& message) override;
  void errorBox(const std::string& text) override;
  void warningBox(const std::string& text) override;
  void keepAlive() override;
  void end() override;

  HWND hwnd_ = nullptr;
  bool endsProgram_;
  int running_ = 0;
  bool closeAsked_ = false;
  HWND paginas_ = nullptr;
  HWND tabMenu_ = nullptr;
  HWND tabProcessamento_ = nullptr;
  std::unique_ptr<upgrader::UpdaterScreen> screen_;
};

}  // namespace kx::upgrader::win32
