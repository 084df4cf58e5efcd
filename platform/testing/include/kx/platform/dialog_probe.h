// The dialogs this process shows, read back from the system that shows them:
// for tests that open a module's dialog for real and look at it from another
// thread while the module's own thread runs it. Built with the Windows tests
// only; nothing of the product uses it.
//
//   std::optional<DialogView> shown = waitForDialog(5000);   // on a second thread
//   ... compare shown->title, shown->controls ...
//   cancelDialog(shown->window, 5000);
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/platform/dialog.h"

namespace kx::platform {

// One control of a shown dialog, in the dialog's own order.
struct ControlView {
  std::int32_t id = 0;    // as the template gave it (-1 for an unnamed one)
  std::string className;  // the system's window class: "Button", "Static", ...
  // What the template asked for, read back from class and style; empty for
  // a class no template makes.
  std::optional<ControlKind> kind;
  std::string text;  // Windows-1252; a combo box's is its selected item
  bool checked = false;
  bool enabled = false;
  bool visible = false;
  std::vector<std::string> items;  // a combo or list box's items
  std::int32_t selection = -1;     // of a combo or list box, -1 for none
};

struct DialogView {
  WindowHandle window = nullptr;
  std::string title;
  std::vector<ControlView> controls;

  // The first control with `id`, or null.
  const ControlView* control(std::int32_t id) const;
};

// Waits at most `timeoutMs` for a dialog of this process to be on screen and
// reads it; empty when none came (or it went while being read). Every read
// of a control is bounded too: a dialog whose thread stops serving it does
// not hang the caller.
std::optional<DialogView> waitForDialog(std::uint32_t timeoutMs);

// Clicks Cancel as Escape does (a dialog without a Cancel button hears it
// too) and waits at most `timeoutMs` for the dialog to go. True when it went.
bool cancelDialog(WindowHandle dialog, std::uint32_t timeoutMs);

// Cancels every dialog this process shows, for a test that gives up: posts
// Cancel and a close to each. Answers how many there were.
std::size_t cancelAllDialogs();

}  // namespace kx::platform
