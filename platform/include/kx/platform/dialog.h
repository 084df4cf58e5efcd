// Dialog boxes, written once for every backend.
//
// A dialog is a template (plain data: controls with ids, kinds, texts and
// positions in dialog units) and a handler that reacts to its commands
// through a DialogWindow (texts, check marks, list and combo items, enabling,
// ending, message boxes, child dialogs). Backends: Win32 (an in-memory
// template shown by the system), headless (no display: the dialog answers
// cancel and the handler hears a trace line) and, in tests, a script.
//
// Everything that crosses this interface is plain data, C strings and
// virtual calls, because a dialog shown by a module may be served by a
// backend in another binary (the test program's script).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
struct KxDialogBackend;
}

namespace kx::platform {

using WindowHandle = void*;

enum class ControlKind : std::uint8_t {
  kStatic,
  kButton,
  kDefaultButton,
  kCheckBox,     // toggles itself when clicked
  kRadioButton,  // checks itself and clears the others of its group when clicked
  kGroupBox,
  kEdit,
  kComboBox,  // a drop-down list; its text is the selected item
  kListBox,
};

// Control style bits.
enum : std::uint32_t {
  kCtlGroup = 0x01,  // starts a group (radio groups end at the next one)
  kCtlTabStop = 0x02,
  kCtlDisabled = 0x04,
  kCtlHidden = 0x08,
  kCtlNumber = 0x10,    // edit: digits only
  kCtlReadOnly = 0x20,  // edit
  kCtlSort = 0x40,      // list and combo: items kept sorted
  kCtlTabStops = 0x80,  // list box: '\t' moves to the next tab stop
  kCtlRight = 0x100,    // static: right-aligned
  kCtlCenter = 0x200,   // static: centred
  kCtlMultiline = 0x400,
};

struct DialogControl {
  std::int32_t id;
  ControlKind kind;
  const char* text;  // Windows-1252; may be null
  std::int16_t x, y, cx, cy;
  std::uint32_t style;
};

struct DialogTemplate {
  std::int32_t id;  // the dialog's number among the module's dialogs
  const char* title;
  std::int16_t cx, cy;  // size in dialog units; dialogs open centred
  const DialogControl* controls;
  std::size_t controlCount;
};

// Command ids and notifications, with Windows' values.
enum : std::int32_t { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };
enum : std::int32_t {
  kNotifyClicked = 0,     // buttons
  kNotifySelChange = 1,   // list and combo boxes
  kNotifyDblClick = 2,    // list boxes
  kNotifyChange = 0x300,  // edits: the text changed
};

// Message box buttons and icons, with Windows' values.
enum : std::uint32_t {
  kMbOk = 0x00,
  kMbOkCancel = 0x01,
  kMbYesNoCancel = 0x03,
  kMbYesNo = 0x04,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefaultButton2 = 0x100,
};

// What is left when a modal dialog could not be shown.
inline constexpr std::intptr_t kDialogNotShown = -1;

class DialogHandler;

// A dialog on screen (or its stand-in), as its handler sees it.
class DialogWindow {
 public:
  // The native window, the parent of child dialogs and message boxes.
  virtual WindowHandle handle() = 0;
  virtual const DialogTemplate& dialogTemplate() = 0;

  // Copies the control's text, cut to size - 1 and terminated; returns the
  // length copied. A combo box's text is its selected item.
  virtual std::uint32_t getText(std::int32_t id, char* buffer, std::uint32_t size) = 0;
  virtual void setText(std::int32_t id, const char* text) = 0;
  virtual void setTitle(const char* text) = 0;

  virtual bool isChecked(std::int32_t id) = 0;
  virtual void setChecked(std::int32_t id, bool checked) = 0;

  // List and combo boxes. Indexes count from 0; -1 means none.
  virtual std::int32_t addItem(std::int32_t id, const char* text) = 0;
  virtual void clearItems(std::int32_t id) = 0;
  virtual std::int32_t itemCount(std::int32_t id) = 0;
  virtual std::uint32_t itemText(std::int32_t id, std::int32_t index, char* buffer,
                                 std::uint32_t size) = 0;
  virtual std::int32_t selection(std::int32_t id) = 0;
  virtual void select(std::int32_t id, std::int32_t index) = 0;
  // List box tab stops, in dialog units.
  virtual void setTabStops(std::int32_t id, const std::int32_t* stops, std::int32_t count) = 0;
  // Edits: the most characters the operator can type.
  virtual void limitText(std::int32_t id, std::uint32_t characters) = 0;

  virtual void enable(std::int32_t id, bool enabled) = 0;
  virtual bool isEnabled(std::int32_t id) = 0;
  virtual void show(std::int32_t id, bool visible) = 0;
  virtual bool isVisible(std::int32_t id) = 0;
  virtual void setFocus(std::int32_t id) = 0;
  // The wait cursor over the dialog while a slow step runs.
  virtual void setBusy(bool busy) = 0;

  // Queues a click on control `id`; the handler hears it after the current
  // call returns.
  virtual void postCommand(std::int32_t id) = 0;
  // Ends a modal dialog with `result` (closes a modeless one).
  virtual void end(std::intptr_t result) = 0;

  // kIdOk, kIdCancel, kIdYes or kIdNo.
  virtual std::int32_t messageBox(const char* text, const char* caption, std::uint32_t flags) = 0;
  // A modal dialog owned by this one; its result, or kDialogNotShown.
  virtual std::intptr_t runChild(const DialogTemplate& child, DialogHandler& handler) = 0;

  // Conveniences over the calls above.
  std::string text(std::int32_t id);
  std::string item(std::int32_t id, std::int32_t index);
  // Checks `id` and clears the other radio buttons first..last.
  void checkRadio(std::int32_t first, std::int32_t last, std::int32_t id);
  void enableRange(std::int32_t first, std::int32_t last, bool enabled);
  // The index of the item whose text equals `text` (case-blind), or -1.
  std::int32_t findItem(std::int32_t id, const char* text);

 protected:
  ~DialogWindow() = default;
};

// The code behind a dialog.
class DialogHandler {
 public:
  // The controls exist; set them up. The result is ignored (focus is left
  // where the template puts it).
  virtual void onInit(DialogWindow& dialog) = 0;
  // A click, a selection change or an edit change on control `id`; the
  // Escape key and the close box arrive as kIdCancel.
  virtual void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) = 0;
  // A line for the trace log from the backend (the headless one says here
  // that it answered without a display). Never throws.
  virtual void trace(const char* line) noexcept;

 protected:
  ~DialogHandler() = default;
};

// Shows a modal dialog owned by `parent` (may be null) and returns the
// result its handler ended it with, or kDialogNotShown.
std::intptr_t runDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                        WindowHandle parent);

// A message box owned by `parent`; kIdOk, kIdCancel, kIdYes or kIdNo.
std::int32_t messageBox(WindowHandle parent, const char* text, const char* caption,
                        std::uint32_t flags);

// The open-file dialog (GetOpenFileName) owned by `parent`: `filters` is the
// Windows filter list (description, pattern, ... each NUL-ended, then one
// more NUL); the file must exist. True with `path` when a file was chosen;
// false when cancelled or not shown.
bool chooseOpenFile(WindowHandle parent, const char* filters, const char* defaultExtension,
                    std::string* path);

// The window that holds the keyboard focus, and the top-level window it
// belongs to; null without a screen.
WindowHandle focusWindow();
WindowHandle topLevelOf(WindowHandle window);
// Enables or disables a window for the operator's input (null: nothing).
void enableWindow(WindowHandle window, bool enabled);
// False where no operator can answer a dialog: no screen, and no test
// script serving the dialogs.
bool dialogsHaveScreen();
// How a modeless dialog stands among the windows.
enum : std::uint32_t {
  kModelessTopmost = 0x01,    // above every window that is not topmost itself
  kModelessOwnerless = 0x02,  // a window of its own: the parent is ignored
};

// A modeless dialog: it stays up while its owner works, and its messages are
// served only when the owner pumps them.
class ModelessDialog {
 public:
  ModelessDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler, WindowHandle parent,
                 std::uint32_t placement = 0);
  ~ModelessDialog();  // closes the dialog if it is still up
  ModelessDialog(const ModelessDialog&) = delete;
  ModelessDialog& operator=(const ModelessDialog&) = delete;

  // False when it could not be shown.
  bool shown() const { return window_ != nullptr; }
  // Null when it was not shown.
  DialogWindow* window() const { return window_; }
  // False when it is up but nobody can see it (no display: the headless
  // backend keeps it in memory).
  bool seen() const { return window_ != nullptr && seen_; }
  // Serves every waiting message of the dialog; false once it has ended.
  bool pump();

 private:
  DialogWindow* window_ = nullptr;
  const KxDialogBackend* backend_ = nullptr;
  bool seen_ = false;
};

}  // namespace kx::platform

extern "C" {
// The backend behind the calls above, as the overrides seam carries it (see
// overrides.h): a test program serves every dialog of the process this way.
struct KxDialogBackend {
  std::intptr_t (*runDialog)(const kx::platform::DialogTemplate* dialogTemplate,
                             kx::platform::DialogHandler* handler, void* parent);
  std::int32_t (*messageBox)(void* parent, const char* text, const char* caption,
                             std::uint32_t flags);
  // A modeless dialog: its window (null when not shown), served by pump
  // (false once ended) and closed by close. `placement`: kModeless* bits;
  // *seen tells whether it is on a screen.
  kx::platform::DialogWindow* (*openModeless)(const kx::platform::DialogTemplate* dialogTemplate,
                                              kx::platform::DialogHandler* handler, void* parent,
                                              std::uint32_t placement, bool* seen);
  bool (*pumpModeless)(kx::platform::DialogWindow* window);
  void (*closeModeless)(kx::platform::DialogWindow* window);
  // The open-file dialog: the chosen path's length (cut to size - 1 and
  // terminated) or -1 when none was chosen; a longer path than the buffer
  // holds answers its full length.
  std::int32_t (*chooseOpenFile)(void* parent, const char* filters, const char* defaultExtension,
                                 char* path, std::uint32_t size);
};
}
