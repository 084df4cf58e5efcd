#include "kx/upgrader/boxes.h"

#include <wx/msgdlg.h>

#include "kx/devsetup/cp1252.h"
#include "kx/upgrader/updater_forms.h"

namespace kx::upgrader {
namespace {

BoxFunction& current() {
  static BoxFunction function;
  return function;
}

void show(const std::string& text, const std::string& caption, long style) {
  if (current()) {
    current()(text, caption, style);
  } else {
    wxMessageBox(kx::devsetup::fromCp1252(text), kx::devsetup::fromCp1252(caption), style);
  }
}

}  // namespace

void setBoxFunction(BoxFunction box) { current() = std::move(box); }
void errorBox(const std::string& text) { show(text, forms::kErrorCaption, wxOK | wxICON_ERROR); }
void warningBox(const std::string& text) {
  show(text, forms::kWarningCaption, wxOK | wxICON_WARNING);
}

}  // namespace kx::upgrader
