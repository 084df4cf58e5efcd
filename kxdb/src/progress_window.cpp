/*
 * Shows how far a long operation has come and carries the operator's cancel back to it. The
 * constructor opens the dialog, step refreshes the percentage and pumps messages, and the handler
 * sets cancelled_ through a pointer for step to answer. A process-wide flag keeps it to one
 * window; a Progress without one still pumps, so a quit message still cancels.
 */
#include "progress_window.h"

#include <cstdio>

#include "kx/platform/messages.h"

namespace kx::kxdb {

namespace {

using platform::ControlKind;
using platform::DialogControl;
using platform::DialogTemplate;

constexpr DialogControl kProgressControls[] = {
    {kProgressText, ControlKind::kStatic, "Processando...", 10, 10, 160, 10, platform::kCtlCenter},
    {kProgressPercent, ControlKind::kStatic, "0", 60, 26, 30, 10, platform::kCtlRight},
    {kProgressPercentLabel, ControlKind::kStatic, "%", 92, 26, 20, 10, 0},
    {platform::kIdCancel, ControlKind::kButton, "Cancelar", 65, 44, 50, 14, platform::kCtlTabStop},
};
constexpr DialogTemplate kProgressTemplate = {
    kProgressDialog, "Aguarde", 180, 66, kProgressControls, std::size(kProgressControls)};

// One progress window per process: an operation started while one is up
// runs without a window of its own.
bool progressWindowUp = false;

}  // namespace

bool pumpThreadMessages(platform::ModelessDialog* dialog) {
  // The dialog's own backend serves its messages first (a scripted or
  // Win32 dialog); whatever is left goes to the thread's windows.
  if (dialog != nullptr) dialog->pump();
  platform::Message message;
  // A quit message ends the loop at once; messages behind it wait for the next call.
  while (platform::peekMessage(&message, true)) {
    if (message.message == platform::kWmQuit) return true;
    platform::dispatchMessage(message);
  }
  return false;
}

class Progress::Handler final : public platform::DialogHandler {
 public:
  // A null text becomes an empty string, as std::string must not be built from null; hasText_ then
  // leaves the template's own text in place.
  Handler(const char* text, std::int32_t total, bool* cancelled)
      : text_(text != nullptr ? text : ""),
        hasText_(text != nullptr),
        total_(total),
        cancelled_(cancelled) {}
  void onInit(platform::DialogWindow& dialog) override {
    if (hasText_) dialog.setText(kProgressText, text_.c_str());
    if (total_ == 0) {
      dialog.show(kProgressPercent, false);
      dialog.show(kProgressPercentLabel, false);
    }
  }
  void onCommand(platform::DialogWindow&, std::int32_t id, std::int32_t) override {
    if (id == platform::kIdCancel) *cancelled_ = true;
  }

 private:
  std::string text_;
  bool hasText_;
  std::int32_t total_;
  bool* cancelled_;
};

Progress::Progress(platform::WindowHandle owner, const char* text, std::int32_t total)
    : total_(total < 0 ? 0 : total) {
  if (owner == nullptr || progressWindowUp) return;
  handler_ = std::make_unique<Handler>(text, total_, &cancelled_);
  dialog_ = std::make_unique<platform::ModelessDialog>(kProgressTemplate, *handler_, owner);
  // A dialog that did not show leaves the flag clear, so a later Progress may still open one.
  if (!dialog_->shown()) {
    dialog_.reset();
    return;
  }
  progressWindowUp = true;
}

Progress::~Progress() {
  // Without a window of its own this object must not clear the flag, which may belong to another
  // Progress.
  if (dialog_ == nullptr) return;
  step(total_);
  dialog_.reset();
  progressWindowUp = false;
}

bool Progress::step(std::int64_t i) {
  if (dialog_ != nullptr && total_ != 0 && i % 20 == 0) {
    // With a total of 400, i = 20 gives 5 and is shown; with 1000 it gives 2 and is not. The test
    // for a total of 0 above also prevents a division by zero.
    const std::int64_t percent = i * 100 / total_;
    if (percent % 5 == 0) {
      char text[24];
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(percent));
      dialog_->window()->setText(kProgressPercent, text);
    }
  }
  // A quit message cancels from the next step on.
  if (pumpThreadMessages(dialog_.get())) {
    cancelled_ = true;
    return true;
  }
  return !cancelled_;
}

}  // namespace kx::kxdb
