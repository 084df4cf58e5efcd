// The installer's message boxes go through here, so window tests answer
// them instead of a person.
#pragma once
#include <wx/string.h>
#include <wx/window.h>

#include <functional>

namespace kx::devsetup {

// Answers as wxMessageBox does (wxYES, wxNO, wxCANCEL, wxOK).
using AskFunction = std::function<int(const wxString& message, const wxString& caption, long style,
                                      wxWindow* parent)>;

// Replaces the message box; an empty function restores it.
void setAskFunction(AskFunction ask);
int ask(const wxString& message, const wxString& caption, long style, wxWindow* parent);

}  // namespace kx::devsetup
