// The updater's message boxes go through here, so window tests see them
// instead of a person. Texts are Windows-1252.
#pragma once
#include <functional>
#include <string>

namespace kx::upgrader {

// Shows `text` with `caption`; `style` as wxMessageBox takes it.
using BoxFunction =
    std::function<void(const std::string& text, const std::string& caption, long style)>;

// Replaces the message box; an empty function restores it.
void setBoxFunction(BoxFunction box);
// Caption "Erro" and the error icon.
void errorBox(const std::string& text);
// Caption "ATENÇÃO" and the warning icon.
void warningBox(const std::string& text);

}  // namespace kx::upgrader
