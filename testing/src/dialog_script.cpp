/*
 * Runs dialogs in memory for tests, driving them with steps queued beforehand instead of a user.
 * The script built last is reached through a file-wide pointer, and the backend table sends modal,
 * modeless, message box and file chooser calls to it. A dialog takes the next steps queued for its
 * id, and its controls are copied after init and again at the end. Steps act through
 * ScriptedDialog, whose failed actions become test failures, and the records stay in the script
 * for the test to inspect.
 */
#include "kx/testing/dialog_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kx::testing {
namespace {

using kx::platform::DialogHandler;
using kx::platform::DialogTemplate;
using kx::platform::DialogWindow;
using kx::platform::MemoryControl;
using kx::platform::MemoryDialog;

// The seam functions below use this pointer without a null check, so backend() must hand out their
// table only while a script is installed.
DialogScript* installed = nullptr;

// Passes what a running dialog asks of its host back to the script. A slot of SIZE_MAX means shown
// texts are not recorded, which is how run() builds it; openModeless() gives a real slot.
class ScriptHost final : public kx::platform::MemoryDialogHost {
 public:
  explicit ScriptHost(DialogScript& script, std::size_t slot = SIZE_MAX)
      : script_(script), slot_(slot) {}
  void textShown(MemoryDialog&, std::int32_t id, const std::string& text) override {
    if (slot_ != SIZE_MAX) script_.recordText(slot_, id, text);
  }
  std::int32_t messageBox(MemoryDialog& owner, const char* text, const char* caption,
                          std::uint32_t flags) override {
    return script_.box(owner.dialogTemplate().id, text, caption, flags);
  }
  // Re-enters run() while the parent is still inside its init or steps, so a child gets its own
  // record and its own queued steps.
  std::intptr_t runChild(MemoryDialog& owner, const DialogTemplate& child,
                         DialogHandler& handler) override {
    return script_.run(child, handler, owner.dialogTemplate().id);
  }

 private:
  DialogScript& script_;
  std::size_t slot_;
};

// An empty reason means success. The failure is non-fatal, so the remaining steps still run and
// the dialog still reaches its clean-up.
void expectDone(const std::string& why, const char* action, std::int32_t id) {
  if (!why.empty()) ADD_FAILURE() << "dialog script: " << action << " " << id << ": " << why;
}

const MemoryControl* findIn(const std::vector<MemoryControl>& controls, std::int32_t id) {
  for (const MemoryControl& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::intptr_t seamRun(const DialogTemplate* t, DialogHandler* handler, void* parent) {
  return installed->run(*t, *handler, 0, reinterpret_cast<std::uintptr_t>(parent));
}
std::int32_t seamBox(void*, const char* text, const char* caption, std::uint32_t flags) {
  return installed->box(0, text, caption, flags);
}
DialogWindow* seamOpen(const DialogTemplate* t, DialogHandler* handler, void* parent,
                       std::uint32_t placement, bool* seen) {
  *seen = true;
  return installed->openModeless(*t, *handler, parent != nullptr, placement);
}
bool seamPump(DialogWindow* window) { return installed->pumpModeless(window); }
void seamClose(DialogWindow* window) { installed->closeModeless(window); }

std::int32_t seamChoose(void*, const char* filters, const char* defaultExtension, char* path,
                        std::uint32_t size) {
  return installed->chooseFile(filters, defaultExtension, path, size);
}

const KxDialogBackend scriptedBackend = {seamRun,  seamBox,   seamOpen,
                                         seamPump, seamClose, seamChoose};

}  // namespace

void ScriptedDialog::click(std::int32_t id) { expectDone(dialog_.click(id), "click", id); }
void ScriptedDialog::type(std::int32_t id, const std::string& text) {
  expectDone(dialog_.type(id, text), "type into", id);
}
void ScriptedDialog::choose(std::int32_t id, std::int32_t index) {
  expectDone(dialog_.choose(id, index), "choose in", id);
}
void ScriptedDialog::chooseText(std::int32_t id, const std::string& text) {
  expectDone(dialog_.chooseText(id, text), "choose in", id);
}

std::string ScriptedDialog::text(std::int32_t id) const { return dialog_.text(id); }
bool ScriptedDialog::checked(std::int32_t id) const { return dialog_.isChecked(id); }
bool ScriptedDialog::enabled(std::int32_t id) const { return dialog_.isEnabled(id); }
bool ScriptedDialog::visible(std::int32_t id) const { return dialog_.isVisible(id); }
std::vector<std::string> ScriptedDialog::items(std::int32_t id) const {
  const MemoryControl* c = dialog_.control(id);
  return c != nullptr ? c->items : std::vector<std::string>{};
}
std::int32_t ScriptedDialog::selection(std::int32_t id) const { return dialog_.selection(id); }

const MemoryControl* ShownDialog::initial(std::int32_t controlId) const {
  return findIn(atInit, controlId);
}
const MemoryControl* ShownDialog::final(std::int32_t controlId) const {
  return findIn(atEnd, controlId);
}

// Keeps a modeless dialog alive between open and close. host must stay declared before dialog,
// because members are built in declaration order and the dialog's constructor is handed the host.
struct DialogScript::Modeless {
  Modeless(const DialogTemplate& t, DialogHandler& handler, DialogScript& script, std::size_t slot)
      : host(script, slot), dialog(t, handler, host), slot(slot) {}
  ScriptHost host;
  MemoryDialog dialog;
  std::size_t slot;
  ModelessSteps steps;
  int pumps = 0;
};

// Scripts nest like a stack: the newest is in charge and its destructor puts the previous one
// back. They must therefore be destroyed in reverse order of construction.
DialogScript::DialogScript() : previous_(installed) { installed = this; }

DialogScript::~DialogScript() { installed = previous_; }

DialogScript* DialogScript::current() { return installed; }

const KxDialogBackend* DialogScript::backend() {
  return installed != nullptr ? &scriptedBackend : nullptr;
}

// Steps queue up per dialog id and are used in order, so two calls for the same id serve its first
// and second showing.
DialogScript& DialogScript::on(std::int32_t dialogId, DialogSteps steps) {
  steps_[dialogId].push_back(std::move(steps));
  return *this;
}

DialogScript& DialogScript::onModeless(std::int32_t dialogId, ModelessSteps steps) {
  modelessSteps_[dialogId].push_back(std::move(steps));
  return *this;
}

// Answers form one queue shared by all message boxes, whichever dialog owns them; box() falls back
// to a default once it is empty.
DialogScript& DialogScript::answer(std::int32_t button) {
  answers_.push_back(button);
  return *this;
}

DialogScript& DialogScript::chooseFile(std::string path) {
  files_.push_back(std::move(path));
  return *this;
}

// Takes the next queued path, or returns -1 when there is none. The result is the full path length
// even when the buffer is too small: "abcdef" with size 4 copies "abc" plus the terminator and
// returns 6.
std::int32_t DialogScript::chooseFile(const char* filters, const char* defaultExtension, char* path,
                                      std::uint32_t size) {
  std::string shown;
  // The filters are strings laid end to end and closed by an empty one. "Text", "*.txt" with the
  // extension "txt" is recorded as "Text|*.txt|txt".
  for (const char* f = filters; f != nullptr && *f != '\0'; f += std::strlen(f) + 1) {
    shown += f;
    shown += '|';
  }
  shown += defaultExtension != nullptr ? defaultExtension : "";
  fileDialogs_.push_back(shown);
  if (files_.empty()) return -1;
  const std::string chosen = files_.front();
  files_.pop_front();
  if (size > 0) {
    const std::size_t copied = std::min<std::size_t>(chosen.size(), size - 1);
    std::memcpy(path, chosen.data(), copied);
    path[copied] = '\0';
  }
  return static_cast<std::int32_t>(chosen.size());
}

std::vector<const ShownDialog*> DialogScript::showings(std::int32_t dialogId) const {
  std::vector<const ShownDialog*> out;
  for (const ShownDialog& d : shown_) {
    if (d.id == dialogId) out.push_back(&d);
  }
  return out;
}

// Counts steps that no dialog has used yet; queued answers and file paths are not included.
std::size_t DialogScript::pending() const {
  std::size_t n = 0;
  for (const auto& [id, queue] : steps_) n += queue.size();
  for (const auto& [id, queue] : modelessSteps_) n += queue.size();
  return n;
}

std::intptr_t DialogScript::run(const DialogTemplate& t, DialogHandler& handler, std::int32_t owner,
                                std::uintptr_t parent) {
  // An index is kept because child dialogs append further records to shown_ before this one is
  // finished.
  const std::size_t slot = shown_.size();
  shown_.push_back({});
  shown_[slot].id = t.id;
  shown_[slot].parent = parent;

  DialogSteps steps;
  auto queued = steps_.find(t.id);
  // The steps leave the queue before the dialog starts, so a nested showing of the same id takes
  // the next entry rather than this one.
  if (queued != steps_.end() && !queued->second.empty()) {
    steps = std::move(queued->second.front());
    queued->second.pop_front();
  } else {
    shown_[slot].planned = false;
    if (!cancelUnplanned_) {
      ADD_FAILURE() << "dialog script: dialog " << t.id << " \""
                    << (t.title != nullptr ? t.title : "") << "\" (owner " << owner
                    << ") was shown without steps";
    }
  }

  ScriptHost host(*this);
  MemoryDialog dialog(t, handler, host);
  dialog.init();
  shown_[slot].atInit = dialog.controls();
  // Init may already have ended the dialog; its steps are then used up without being run.
  if (steps && !dialog.ended()) {
    ScriptedDialog scripted(dialog);
    steps(scripted);
    if (!dialog.ended()) {
      ADD_FAILURE() << "dialog script: dialog " << t.id << " is still up after its steps";
    }
  }
  // A dialog without steps, or one its steps left open, is cancelled here so that the modal call
  // can return. If even that does not end it, the result is kDialogNotShown.
  if (!dialog.ended()) dialog.command(kx::platform::kIdCancel);

  shown_[slot].title = dialog.title();
  shown_[slot].atEnd = dialog.controls();
  shown_[slot].ended = dialog.ended();
  shown_[slot].result = dialog.ended() ? dialog.result() : kx::platform::kDialogNotShown;
  return shown_[slot].result;
}

std::int32_t DialogScript::box(std::int32_t owner, const char* text, const char* caption,
                               std::uint32_t flags) {
  // The low four bits of the flags select the button set. Without a queued answer a yes/no box
  // gets yes and other sets get OK.
  std::int32_t answer =
      (flags & 0x0F) == kx::platform::kMbYesNo ? kx::platform::kIdYes : kx::platform::kIdOk;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back(
      {owner, caption != nullptr ? caption : "", text != nullptr ? text : "", flags, answer});
  return answer;
}

DialogWindow* DialogScript::openModeless(const DialogTemplate& t, DialogHandler& handler,
                                         bool owned, std::uint32_t placement) {
  // The slot is the size before the push below, so it is the index of the new record. That record
  // must exist before init(), or recordText() would drop the texts shown during it.
  auto m = std::make_unique<Modeless>(t, handler, *this, shown_.size());
  shown_.push_back({});
  shown_[m->slot].id = t.id;
  shown_[m->slot].modeless = true;
  shown_[m->slot].owned = owned;
  shown_[m->slot].placement = placement;
  auto queued = modelessSteps_.find(t.id);
  if (queued != modelessSteps_.end() && !queued->second.empty()) {
    m->steps = std::move(queued->second.front());
    queued->second.pop_front();
  } else {
    // Unlike in run(), missing steps are only noted in the record and raise no test failure.
    shown_[m->slot].planned = false;
  }
  m->dialog.init();
  shown_[m->slot].atInit = m->dialog.controls();
  // The dialog's address serves as the window handle for pumping and closing. It stays the same
  // when open_ grows because the list holds pointers to the Modeless objects.
  DialogWindow* window = &m->dialog;
  open_.push_back(std::move(m));
  return window;
}

// Runs the same steps once per pump, passing a count that starts at 1, so a step function can act
// differently on each call. Returns false once the dialog has ended or when the window is not in
// open_.
bool DialogScript::pumpModeless(DialogWindow* window) {
  for (const std::unique_ptr<Modeless>& m : open_) {
    if (&m->dialog != window) continue;
    if (m->steps && !m->dialog.ended()) {
      ScriptedDialog scripted(m->dialog);
      m->steps(scripted, ++m->pumps);
    }
    return !m->dialog.ended();
  }
  return false;
}

void DialogScript::recordText(std::size_t slot, std::int32_t control, const std::string& text) {
  if (slot < shown_.size()) shown_[slot].texts.push_back({control, text});
}

void DialogScript::closeModeless(DialogWindow* window) {
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const std::unique_ptr<Modeless>& m) { return &m->dialog == window; });
  if (it == open_.end()) return;
  // Ownership moves to a local, so the dialog can leave the list and still be read for the final
  // record; it is destroyed on return. Closing a window that is not in the list does nothing.
  std::unique_ptr<Modeless> m = std::move(*it);
  open_.erase(it);
  ShownDialog& shown = shown_[m->slot];
  shown.title = m->dialog.title();
  shown.atEnd = m->dialog.controls();
  shown.ended = true;
  shown.result = m->dialog.result();
}

}  // namespace kx::testing
