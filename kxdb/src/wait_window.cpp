/*
 * Waits for a held file while still serving the thread's messages. begin notes the time and
 * disables the caller's top-level window; poll measures the wait, opens or refreshes the dialog,
 * pumps messages and pauses; end closes the dialog and enables the window again. The dialog's
 * handler reports a cancel by setting cancelled_ through a pointer while poll pumps.
 */
#include "wait_window.h"

#include <cstdio>

#include "kx/platform/clock.h"
#include "kx/platform/dialog.h"
#include "progress_window.h"

namespace kx::kxdb {

namespace {

using platform::ControlKind;
using platform::DialogControl;
using platform::DialogTemplate;

constexpr DialogControl kWaitControls[] = {
    {103, ControlKind::kStatic, "Aguardando liberacao do arquivo", 10, 8, 200, 10, 0},
    {kWaitText, ControlKind::kStatic, "", 10, 22, 200, 10, 0},
    {kWaitElapsed, ControlKind::kStatic, "00:00", 10, 36, 60, 10, 0},
    {platform::kIdCancel, ControlKind::kButton, "Cancelar", 160, 34, 50, 14, platform::kCtlTabStop},
};
constexpr DialogTemplate kWaitTemplate = {kWaitDialog,   "Arquivo bloqueado",     220, 56,
                                          kWaitControls, std::size(kWaitControls)};

class WaitHandler final : public platform::DialogHandler {
 public:
  WaitHandler(const std::string& text, bool* cancelled) : text_(text), cancelled_(cancelled) {}
  void onInit(platform::DialogWindow& dialog) override { dialog.setText(kWaitText, text_.c_str()); }
  void onCommand(platform::DialogWindow&, std::int32_t id, std::int32_t) override {
    if (id == platform::kIdCancel) *cancelled_ = true;
  }

 private:
  std::string text_;
  bool* cancelled_;
};

class WindowWait final : public LockWait {
 public:
  ~WindowWait() override { end(); }

  void begin(const std::string& text) override {
    text_ = text;
    cancelled_ = false;
    start_ = platform::tickCount();
    secondsShown_ = 0;
    owner_ = platform::focusWindow();
    // Disabled at once, though the dialog comes a second later: poll pumps messages from the
    // start, and the operator could otherwise begin another operation from this window.
    disabled_ = platform::topLevelOf(owner_);
    platform::enableWindow(disabled_, false);
  }

  bool poll() override {
    const std::uint32_t elapsed =
        static_cast<std::uint32_t>(platform::tickDiff(platform::tickCount(), start_));
    const std::uint32_t seconds = elapsed / 1000;
    // The window appears only once the wait has lasted a second.
    if (dialog_ == nullptr && seconds >= 1) {
      handler_ = std::make_unique<WaitHandler>(text_, &cancelled_);
      dialog_ = std::make_unique<platform::ModelessDialog>(kWaitTemplate, *handler_, owner_);
      // A dialog that did not show is dropped, so the next poll tries again and the bound below
      // applies.
      if (!dialog_->shown()) dialog_.reset();
      secondsShown_ = seconds;
      showElapsed(elapsed);
    } else if (dialog_ != nullptr && seconds != secondsShown_) {
      secondsShown_ = seconds;
      showElapsed(elapsed);
    }
    if (pumpThreadMessages(dialog_.get())) return false;
    // Tested after the pump, during which the handler sets it, so a click counts in the same poll.
    if (cancelled_) return false;
    // Nobody can give up a wait that has no window on a screen: it ends
    // after a bound instead.
    if ((dialog_ == nullptr || !platform::dialogsHaveScreen()) && elapsed >= kHeadlessWaitBoundMs) {
      return false;
    }
    // Pausing only on the way to another try keeps the giving-up answers immediate.
    platform::sleepMs(kRetryPauseMs);
    return true;
  }

  void end() override {
    // The dialog was given a reference to the handler, so it goes first.
    dialog_.reset();
    handler_.reset();
    platform::enableWindow(disabled_, true);
    // Cleared so that the destructor's own call to end does not enable that window a second time.
    disabled_ = nullptr;
  }

 private:
  void showElapsed(std::uint32_t elapsed) {
    if (dialog_ == nullptr) return;
    char text[32];
    // 62000 ms shows as 01:02; minutes run on past an hour, so 3700000 ms shows as 61:40.
    std::snprintf(text, sizeof text, "%02lu:%02lu", static_cast<unsigned long>(elapsed / 60000),
                  static_cast<unsigned long>(elapsed / 1000 % 60));
    dialog_->window()->setText(kWaitElapsed, text);
  }

  std::string text_;
  bool cancelled_ = false;
  std::uint32_t start_ = 0;
  std::uint32_t secondsShown_ = 0;
  platform::WindowHandle owner_ = nullptr;
  platform::WindowHandle disabled_ = nullptr;
  std::unique_ptr<WaitHandler> handler_;
  std::unique_ptr<platform::ModelessDialog> dialog_;
};

}  // namespace

std::unique_ptr<LockWait> makeWindowWait() { return std::make_unique<WindowWait>(); }

}  // namespace kx::kxdb
