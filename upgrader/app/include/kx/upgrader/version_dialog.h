// TDlgInfoVer: a package's version, date and description, confirmed with
// Enter or '1', cancelled with Esc or '0'. It has no buttons.
#pragma once
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>

namespace kx::upgrader {

class TDlgInfoVer : public wxDialog {
 public:
  enum : int { kIdTexto = 2001, kIdLMensagem = 2002 };

  explicit TDlgInfoVer(wxWindow* parent);

  wxTextCtrl* Texto;
  wxStaticText* LMensagem;

  // wxID_OK or wxID_CANCEL for a key, nothing for another.
  static std::optional<int> answerForKey(int keyCode);
  // The answer of the last key that closed the dialog.
  int answer() const { return answer_; }

 private:
  void OnCharHook(wxKeyEvent& event);
  int answer_ = wxID_CANCEL;
};

}  // namespace kx::upgrader
