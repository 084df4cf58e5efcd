#include "kx/devsetup/main_frame.h"

#include <wx/statbox.h>

#include "kx/devsetup/add_driver_dialog.h"
#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/devsetup/pictures.h"
#include "kx/devsetup/prompt.h"

namespace kx::devsetup {

wxBEGIN_EVENT_TABLE(devsetupFrm, wxFrame) EVT_LISTBOX(devsetupFrm::kIdList, devsetupFrm::OnSelect)
    EVT_BUTTON(devsetupFrm::kIdChange, devsetupFrm::OnChange)
        EVT_BUTTON(devsetupFrm::kIdUninstall, devsetupFrm::OnUninstall)
            EVT_BUTTON(devsetupFrm::kIdConfigure, devsetupFrm::OnConfigure)
                EVT_BUTTON(wxID_CANCEL, devsetupFrm::OnEnd) EVT_CLOSE(devsetupFrm::OnClose)
                    wxEND_EVENT_TABLE()

                        namespace {
  wxButton* button(wxWindow * parent, int id, const char* text, wxPoint position,
                   const char* name) {
    return new wxButton(parent, id, fromCp1252(text), position, wxSize(100, 32), 0,
                        wxDefaultValidator, name);
  }

  wxStaticText* fixedText(wxWindow * parent, int id, wxPoint position, wxSize size,
                          const char* name) {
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

  for (std::size_t row = 0; row < DeviceClassTable.size(); ++row) {
    states_.push_back(ClassState{DeviceClassTable[row], {}, {}, false});
    readStatus(row);
    list_->Append(DeviceClassTable[row].title, static_cast<std::int32_t>(row),
                  classPicture(DeviceClassTable[row].picture));
    list_->Check(static_cast<std::int32_t>(row), states_[row].installed);
  }
  list_->SetSelection(0);
  showDetails();
  list_->SetFocus();
  Centre();
}

void devsetupFrm::readStatus(std::size_t row) {
  ClassState& state = states_[row];
  DriverStatus status;
  state.installed = LeStatusDriver(state.deviceClass.key, &status, StatusMode::kRead);
  state.description = status.description;
  state.moduleFile = status.moduleFile;
}

std::int32_t devsetupFrm::selectedRow() const {
  const std::int32_t row = list_->GetSelection();
  return row >= 0 && static_cast<std::size_t>(row) < states_.size() ? row : -1;
}

void devsetupFrm::showDetails() {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  const ClassState& state = states_[static_cast<std::size_t>(row)];
  description_->SetLabel(fromCp1252(state.deviceClass.description));
  driver_->SetLabel(fromCp1252(state.description));
  module_->SetLabel(fromCp1252(state.moduleFile));
  uninstall_->Enable(state.installed);
  configure_->Enable(state.installed);
}

void devsetupFrm::OnSelect(wxCommandEvent&) { showDetails(); }

void devsetupFrm::OnChange(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  {
    NovoDriver dialog(this, states_[static_cast<std::size_t>(row)].deviceClass);
    dialog.Fill();
    dialog.ShowModal();
  }
  readStatus(static_cast<std::size_t>(row));
  list_->Check(row, states_[static_cast<std::size_t>(row)].installed);
  showDetails();
  list_->SetFocus();
}

void devsetupFrm::OnUninstall(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  ClassState& state = states_[static_cast<std::size_t>(row)];
  const std::string question =
      "Confirma a Desativação do Controlador \"" + state.description + "\" ?";
  const int answer = ask(fromCp1252(question), fromCp1252("Confirmação"),
                         wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION, this);
  if (answer == wxYES) {
    RemoveDriver(state.deviceClass.key);
    readStatus(static_cast<std::size_t>(row));
    list_->Check(row, state.installed);
    showDetails();
  }
  list_->SetFocus();
}

void devsetupFrm::OnConfigure(wxCommandEvent&) {
  const std::int32_t row = selectedRow();
  if (row < 0) return;
  ConfiguraDriver(GetHandle(), states_[static_cast<std::size_t>(row)].deviceClass.key);
  list_->SetFocus();
}

void devsetupFrm::OnEnd(wxCommandEvent&) { Close(); }

void devsetupFrm::OnClose(wxCloseEvent&) { Destroy(); }

}  // namespace kx::devsetup
