// A dialog kept in memory: the controls of its template with their texts,
// check marks, items and states, and the operator's actions on them (click,
// type, choose) as Windows' standard controls would carry them out. The
// headless backend answers dialogs with it; the test kit's script drives it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kx/platform/dialog.h"

namespace kx::platform {

class MemoryDialog;

// What a memory dialog cannot do alone: message boxes and child dialogs.
class MemoryDialogHost {
 public:
  virtual std::int32_t messageBox(MemoryDialog& owner, const char* text, const char* caption,
                                  std::uint32_t flags) = 0;
  virtual std::intptr_t runChild(MemoryDialog& owner, const DialogTemplate& child,
                                 DialogHandler& handler) = 0;
  // A control's text was set (a script records what a dialog showed).
  virtual void textShown(MemoryDialog& owner, std::int32_t id, const std::string& text);

 protected:
  ~MemoryDialogHost() = default;
};

struct MemoryControl {
  std::int32_t id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::uint32_t style = 0;
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  std::vector<std::string> items;
  std::int32_t selection = -1;
  std::uint32_t limit = 0;  // 0: no limit set
  std::vector<std::int32_t> tabStops;
};

class MemoryDialog final : public DialogWindow {
 public:
  MemoryDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
               MemoryDialogHost& host);
  MemoryDialog(const MemoryDialog&) = delete;
  MemoryDialog& operator=(const MemoryDialog&) = delete;

  // Runs the handler's initialisation and the commands it posts.
  void init();
  // The handler hears a command (then the commands it posts), as when the
  // system sends one; nothing happens once the dialog has ended.
  void command(std::int32_t id, std::int32_t notification = kNotifyClicked);

  // The operator's actions. Each answers an empty text when done, else why
  // it could not be done (no such control, hidden, disabled, wrong kind).
  // A click toggles a check box, checks a radio button (clearing its group)
  // and sends the click.
  std::string click(std::int32_t id);
  // Typing replaces an edit's text, cut to its limit (digits only where the
  // edit takes numbers), and sends the change.
  std::string type(std::int32_t id, const std::string& text);
  // Selects an item of a list or combo box and sends the selection change.
  std::string choose(std::int32_t id, std::int32_t index);
  std::string chooseText(std::int32_t id, const std::string& text);

  bool ended() const { return ended_; }
  std::intptr_t result() const { return result_; }
  const std::string& title() const { return title_; }
  const std::vector<MemoryControl>& controls() const { return controls_; }
  // Null when the template has no such control.
  const MemoryControl* control(std::int32_t id) const;
  std::int32_t focus() const { return focus_; }
  bool busy() const { return busy_; }

  // DialogWindow.
  WindowHandle handle() override { return this; }
  const DialogTemplate& dialogTemplate() override { return template_; }
  std::uint32_t getText(std::int32_t id, char* buffer, std::uint32_t size) override;
  void setText(std::int32_t id, const char* text) override;
  void setTitle(const char* text) override;
  bool isChecked(std::int32_t id) override;
  void setChecked(std::int32_t id, bool checked) override;
  std::int32_t addItem(std::int32_t id, const char* text) override;
  void clearItems(std::int32_t id) override;
  std::int32_t itemCount(std::int32_t id) override;
  std::uint32_t itemText(std::int32_t id, std::int32_t index, char* buffer,
                         std::uint32_t size) override;
  std::int32_t selection(std::int32_t id) override;
  void select(std::int32_t id, std::int32_t index) override;
  void setTabStops(std::int32_t id, const std::int32_t* stops, std::int32_t count) override;
  void limitText(std::int32_t id, std::uint32_t characters) override;
  void enable(std::int32_t id, bool enabled) override;
  bool isEnabled(std::int32_t id) override;
  void show(std::int32_t id, bool visible) override;
  bool isVisible(std::int32_t id) override;
  void setFocus(std::int32_t id) override;
  void setBusy(bool busy) override;
  void postCommand(std::int32_t id) override;
  void end(std::intptr_t result) override;
  std::int32_t messageBox(const char* text, const char* caption, std::uint32_t flags) override;
  std::intptr_t runChild(const DialogTemplate& child, DialogHandler& handler) override;

  DialogHandler& handler() { return handler_; }

 private:
  MemoryControl* find(std::int32_t id);
  void drainPosted();
  std::string usable(const MemoryControl* c, std::int32_t id) const;

  const DialogTemplate& template_;
  DialogHandler& handler_;
  MemoryDialogHost& host_;
  std::string title_;
  std::vector<MemoryControl> controls_;
  std::deque<std::int32_t> posted_;
  bool ended_ = false;
  std::intptr_t result_ = 0;
  std::int32_t focus_ = 0;
  bool busy_ = false;
  int depth_ = 0;
};

// The answer a dialog without a display gives a message box: Cancel or No
// where the box offers it, else OK.
std::int32_t headlessMessageBoxAnswer(std::uint32_t flags);

}  // namespace kx::platform
