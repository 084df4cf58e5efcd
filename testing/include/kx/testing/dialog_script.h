// Dialogs for tests: while a DialogScript is installed, every dialog and
// message box of the process (loaded modules too) is answered by it. A test
// says what the operator does in each dialog; the script records what each
// dialog showed and how it ended.
//
//   DialogScript script;
//   script.on(1, [](ScriptedDialog& d) {
//     d.chooseText(101, "COM3");
//     d.click(kx::platform::kIdOk);
//   });
//   host.configure();
//   EXPECT_EQ(script.dialogs().at(0).result, 1);
//
// A dialog shown without steps queued for it, a step the dialog refuses (a
// hidden or disabled control, an item it lacks), and a dialog still up after
// its steps each fail the test; the dialog is then cancelled.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/platform/dialog_memory.h"

namespace kx::testing {

// A dialog as the script's steps see it.
class ScriptedDialog {
 public:
  explicit ScriptedDialog(kx::platform::MemoryDialog& dialog) : dialog_(dialog) {}

  void click(std::int32_t id);
  void type(std::int32_t id, const std::string& text);
  void choose(std::int32_t id, std::int32_t index);
  void chooseText(std::int32_t id, const std::string& text);

  std::string text(std::int32_t id) const;
  bool checked(std::int32_t id) const;
  bool enabled(std::int32_t id) const;
  bool visible(std::int32_t id) const;
  std::vector<std::string> items(std::int32_t id) const;
  std::int32_t selection(std::int32_t id) const;
  std::string title() const { return dialog_.title(); }
  bool ended() const { return dialog_.ended(); }
  kx::platform::MemoryDialog& dialog() { return dialog_; }

 private:
  kx::platform::MemoryDialog& dialog_;
};

using DialogSteps = std::function<void(ScriptedDialog&)>;
// Steps of a modeless dialog, run at each pump; `pump` counts from 1.
using ModelessSteps = std::function<void(ScriptedDialog&, int pump)>;

struct ShownMessageBox {
  std::int32_t ownerDialog = 0;  // the dialog that showed it, 0 for none
  std::string caption;
  std::string text;
  std::uint32_t flags = 0;
  std::int32_t answer = 0;
};

// A text a dialog's code set in one of its controls.
struct ShownText {
  std::int32_t control = 0;
  std::string text;
};

struct ShownDialog {
  std::int32_t id = 0;
  std::string title;  // as it was when it ended
  bool modeless = false;
  std::uint32_t placement = 0;  // a modeless dialog's kModeless* bits
  bool owned = false;           // shown with a parent window
  std::uintptr_t parent = 0;    // the parent window a modal dialog was given
  // Every text set while it was up, in order.
  std::vector<ShownText> texts;
  bool planned = true;
  bool ended = false;
  std::intptr_t result = 0;
  // The controls right after initialisation and when the dialog went away.
  std::vector<kx::platform::MemoryControl> atInit;
  std::vector<kx::platform::MemoryControl> atEnd;

  const kx::platform::MemoryControl* initial(std::int32_t controlId) const;
  const kx::platform::MemoryControl* final(std::int32_t controlId) const;
};

class DialogScript {
 public:
  DialogScript();
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The steps for the next showing of dialog `dialogId`; queue one entry
  // per expected showing.
  DialogScript& on(std::int32_t dialogId, DialogSteps steps);
  DialogScript& onModeless(std::int32_t dialogId, ModelessSteps steps);
  // Answers the next message box (kIdOk, kIdCancel, ...); without a queued
  // answer a box answers its first button (OK or Yes).
  DialogScript& answer(std::int32_t button);
  // The file the next open-file dialog chooses; without one queued the
  // dialog is cancelled.
  DialogScript& chooseFile(std::string path);
  // Dialogs without steps are cancelled without failing the test.
  DialogScript& cancelUnplanned() {
    cancelUnplanned_ = true;
    return *this;
  }

  const std::vector<ShownDialog>& dialogs() const { return shown_; }
  const std::vector<ShownMessageBox>& messageBoxes() const { return boxes_; }
  // The showings of one dialog, in order.
  std::vector<const ShownDialog*> showings(std::int32_t dialogId) const;
  // Steps queued and not used.
  std::size_t pending() const;

  static DialogScript* current();
  // The backend the platform seam hands out while this script is installed.
  static const KxDialogBackend* backend();

  // Used by the backend.
  std::intptr_t run(const kx::platform::DialogTemplate& t, kx::platform::DialogHandler& handler,
                    std::int32_t owner, std::uintptr_t parent = 0);
  std::int32_t box(std::int32_t owner, const char* text, const char* caption, std::uint32_t flags);
  kx::platform::DialogWindow* openModeless(const kx::platform::DialogTemplate& t,
                                           kx::platform::DialogHandler& handler, bool owned,
                                           std::uint32_t placement);
  void recordText(std::size_t slot, std::int32_t control, const std::string& text);
  bool pumpModeless(kx::platform::DialogWindow* window);
  void closeModeless(kx::platform::DialogWindow* window);
  std::int32_t chooseFile(const char* filters, const char* defaultExtension, char* path,
                          std::uint32_t size);
  // The open-file dialogs shown: their filter lists (NULs as '|') and
  // default extensions.
  const std::vector<std::string>& fileDialogs() const { return fileDialogs_; }

 private:
  struct Modeless;
  std::map<std::int32_t, std::deque<DialogSteps>> steps_;
  std::map<std::int32_t, std::deque<ModelessSteps>> modelessSteps_;
  std::deque<std::int32_t> answers_;
  std::deque<std::string> files_;
  std::vector<std::string> fileDialogs_;
  bool cancelUnplanned_ = false;
  std::vector<ShownDialog> shown_;
  std::vector<ShownMessageBox> boxes_;
  std::vector<std::unique_ptr<Modeless>> open_;
  DialogScript* previous_;
};

}  // namespace kx::testing
