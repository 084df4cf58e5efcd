/*
 * Keeps one answer function for the whole program and falls back to wxMessageBox while none is
 * set.
 */
#include "kx/devsetup/prompt.h"

#include <wx/msgdlg.h>

namespace kx::devsetup {
namespace {

AskFunction& current() {
  // Built at first use, so no start-up order matters.
  static AskFunction function;
  return function;
}

}  // namespace

void setAskFunction(AskFunction ask) { current() = std::move(ask); }

int ask(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (current()) return current()(message, caption, style, parent);
  return wxMessageBox(message, caption, style, parent);
}

}  // namespace kx::devsetup
