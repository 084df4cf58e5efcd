#include "kx/upgrader/version_dialog.h"

#include <wx/settings.h>

#include "kx/devsetup/cp1252.h"
#include "kx/upgrader/updater_forms.h"
#include "kx/upgrader/wx_forms.h"

namespace kx::upgrader {

using kx::devsetup::fromCp1252;

TDlgInfoVer::TDlgInfoVer(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, fromCp1252(forms::kDialogTitle), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU, "DlgInfoVer") {
  SetClientSize(474, 435);
  SetFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
  new wxStaticText(this, wxID_ANY, fromCp1252(forms::kInformacoes), wxPoint(8, 8), wxDefaultSize, 0,
                   "Label1");
  Texto = new wxTextCtrl(this, kIdTexto, wxEmptyString, wxPoint(8, 24), wxSize(457, 345),
                         wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxTE_DONTWRAP,
                         wxDefaultValidator, "Texto");
  Texto->SetFont(wxFontInfo(wxSize(0, 13)).FaceName("Courier New").Bold());
  Texto->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  LMensagem = new wxStaticText(this, kIdLMensagem, wxEmptyString, wxPoint(12, 376), wxSize(449, 49),
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "LMensagem");
  LMensagem->SetFont(wxFontInfo(wxSize(0, 19)).FaceName("Tahoma").Bold());
  LMensagem->SetForegroundColour(colourOf(forms::kMaroon));
  Centre(wxBOTH);
  Bind(wxEVT_CHAR_HOOK, &TDlgInfoVer::OnCharHook, this);
}

std::optional<int> TDlgInfoVer::answerForKey(int keyCode) {
  const std::optional<bool> confirmed = versionDialogAnswer(updaterKey(keyCode));
  if (!confirmed) return std::nullopt;
  return *confirmed ? wxID_OK : wxID_CANCEL;
}

void TDlgInfoVer::OnCharHook(wxKeyEvent& event) {
  const std::optional<int> answer = answerForKey(event.GetKeyCode());
  if (!answer) {
    event.Skip();
    return;
  }
  answer_ = *answer;
  if (IsModal()) {
    EndModal(answer_);
  } else {
    Hide();
  }
}

}  // namespace kx::upgrader
