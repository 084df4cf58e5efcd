/*
 * Shows one list row per device class and keeps the detail texts and buttons in step with the
 * selected row. The row number is also the index into classes_, so the button handlers turn the
 * selection into a class through selectedRow and stop at -1. A change or an uninstall acts on the
 * class first, then copies its installed flag to the check mark, then calls showDetails.
 */
#include "kx/devsetup/main_frame.h"

#include <wx/statbox.h>

#include "kx/devsetup/add_driver_dialog.h"
#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/devsetup/pictures.h"
#include "kx/devsetup/prompt.h"

namespace kx::devsetup {

// List and button events are command events, which climb from the panel to the frame, so the frame
// can handle them here by identifier.
wxBEGIN_EVENT_TABLE(devsetupFrm, wxFrame) EVT_LISTBOX(devsetupFrm::kIdList, devsetupFrm::OnSelect)
    EVT_BUTTON(devsetupFrm::kIdChange, devsetupFrm::OnChange)
        EVT_BUTTON(devsetupFrm::kIdUninstall, devsetupFrm::OnUninstall)
            EVT_BUTTON(devsetupFrm::kIdConfigure, devsetupFrm::OnConfigure)
                EVT_BUTTON(wxID_CANCEL, devsetupFrm::OnEnd) EVT_CLOSE(devsetupFrm::OnClose)
                    wxEND_EVENT_TABLE()

                        namespace {
  wxButton* button(wxWindow * parent, int id, const char* text, wxPoint position,
                   const char* name) {
    // The parent owns the button, so a caller may drop the pointer when it never enables or
    // disables it.
    return new wxButton(parent, id, fromCp1252(text), position, wxSize(100, 32), 0,
                        wxDefaultValidator, name);
  }

  wxStaticText* fixedText(wxWindow * parent, int id, wxPoint position, wxSize size,
                          const char* name) {
    // Without wxST_NO_AUTORESIZE each SetLabel would resize the control to its text and lose the
    // fixed area.
    return new wxStaticText(parent, id, fromCp1252("Nenhum"), position, size, wxST_NO_AUTORESIZE,
                            name);
  }

}  // namespace

devsetupFrm::devsetupFrm(wxWindow* parent)
    : wxFrame(parent, kId, fromCp1252("Instalador de Dispositivos Korvanix"), wxPoint(8, 8),
              wxSize(602, 397), wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX,
              "devsetup") {
  SetIcon(programIcon());
  panel_ = new wxPanel(this, kIdPanel, wxPoint(0, 0), GetClientSize(),
                       wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  new wxStaticText(panel_, wxID_ANY, fromCp1252("&Tipo de Controlador:"), wxPoint(12, 12),
                   wxSize(206, 17), 0, "WxStaticText2");
  list_ = new kxListBox(panel_, kIdList, wxPoint(14, 31), wxSize(281, 266),
                        wxVSCROLL | wxSUNKEN_BORDER);
  list_->SetBackgroundColour(*wxWHITE);
  list_->ShowCheckMarks(true);
  // Pictures are switched on before any row is added, so each larger picture raises the row height
  // as it is appended.
  list_->ShowPictures(true);
  list_->SetCheckMarkPicture(checkMarkPicture());
  new wxStaticBox(panel_, kIdDescriptionBox, fromCp1252(" Descrição: "), wxPoint(306, 28),
                  wxSize(276, 130), 0, "groupBox");
  description_ =
      fixedText(panel_, kIdDescription, wxPoint(316, 50), wxSize(251, 95), "stDescricao");
  new wxStaticBox(panel_, kIdDriverBox, fromCp1252(" Controlador atual"), wxPoint(305, 167),
                  wxSize(276, 62), 0, "groupBox");
  driver_ = fixedText(panel_, kIdDriver, wxPoint(316, 193), wxSize(259, 30), "stControlador");
  new wxStaticBox(panel_, kIdModuleBox, fromCp1252(" Módulo Executável: "), wxPoint(305, 236),
                  wxSize(276, 62), 0, "groupBox");
  module_ = fixedText(panel_, kIdModule, wxPoint(316, 257), wxSize(259, 30), "stModulo");
  button(panel_, kIdChange, "&Alterar", wxPoint(14, 314), "BotAlterar");
  uninstall_ = button(panel_, kIdUninstall, "&Desinstalar", wxPoint(116, 314), "BotDesinstalar");
  configure_ = button(panel_, kIdConfigure, "&Configurar", wxPoint(218, 314), "BotConfigurar");
  configure_->SetDefault();
  button(panel_, wxID_CANCEL, "&Fim", wxPoint(477, 313), "BotFim");

  for (std::size_t row = 0; row < classes_.size(); ++row) {
    const DeviceClass& deviceClass = classes_[row].deviceClass;
    list_->Append(deviceClass.title, static_cast<std::int32_t>(row),
                  classPicture(deviceClass.picture));
    list_->Check(static_cast<std::int32_t>(row), classes_[row].installed);
  }
  list_->SetSelection(0);
  // SetSelection sends no event, so OnSelect does not run and the details are filled directly.
  showDetails();
  list_->SetFocus();
  Centre();
}

std::int32_t devsetupFrm::selectedRow() const {
  const std::int32_t row = list_->GetSelection();
  // An index outside classes_ and the list's own -1 both come back as -1, one test for the
  // callers.
  return classes_.contains(row) ? row : -1;
}

void devsetupFrm::showDetails() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  const ClassState& state = classes_[static_cast<std::size_t>(row)];
  description_->SetLabel(fromCp1252(state.deviceClass.description));
  driver_->SetLabel(fromCp1252(state.description));
  module_->SetLabel(fromCp1252(state.moduleFile));
  // Uninstall and configure need an installed driver; the change button stays enabled, as it is
  // the way to install the first one.
  uninstall_->Enable(state.installed);
  configure_->Enable(state.installed);
}

void devsetupFrm::OnSelect(wxCommandEvent&) { showDetails(); }

void devsetupFrm::OnChange(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  {
    NovoDriver dialog(this, classes_[static_cast<std::size_t>(row)].deviceClass);
    dialog.Fill();
    // The result is not needed: the class is read again below after Ok and Cancel alike.
    dialog.ShowModal();
  }
  classes_.reread(static_cast<std::size_t>(row));
  list_->Check(row, classes_[static_cast<std::size_t>(row)].installed);
  showDetails();
  list_->SetFocus();
}

void devsetupFrm::OnUninstall(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  // A reference into classes_, not a copy: after uninstall the check mark takes the flag as it
  // then stands.
  const ClassState& state = classes_[static_cast<std::size_t>(row)];
  const int answer = ask(fromCp1252(uninstallQuestion(state)), fromCp1252(kUninstallCaption),
                         wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION, this);
  if (answer == wxYES) {
    classes_.uninstall(static_cast<std::size_t>(row));
    list_->Check(row, state.installed);
    showDetails();
  }
  list_->SetFocus();
}

void devsetupFrm::OnConfigure(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  ConfiguraDriver(GetHandle(), classes_[static_cast<std::size_t>(row)].deviceClass.key);
  list_->SetFocus();
}

// Close sends the close event, so this button and the title bar's close box both end in OnClose.
void devsetupFrm::OnEnd(wxCommandEvent&) { Close(); }

// Destroy puts off the deletion until pending events are handled, so the frame is not deleted
// inside its own handler.
void devsetupFrm::OnClose(wxCloseEvent&) { Destroy(); }

}  // namespace kx::devsetup
