/*
 * Lays out the dialog, fills its list with the drivers offered for one class and hands the chosen
 * one to AlteraDriver. The constructor leaves the list empty, so Fill runs before the dialog is
 * shown. Each row carries its driver's entry number as client number, and OnOk reads it back from
 * the selected row.
 */
#include "kx/devsetup/add_driver_dialog.h"

#include "kx/devsetup/cp1252.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/devsetup/installer_screen.h"

namespace kx::devsetup {

wxBEGIN_EVENT_TABLE(NovoDriver, wxDialog) EVT_BUTTON(wxID_OK, NovoDriver::OnOk)
    EVT_CLOSE(NovoDriver::OnClose) wxEND_EVENT_TABLE()

        NovoDriver::NovoDriver(wxWindow* parent, const DeviceClass& deviceClass)
    : wxDialog(parent, kId, fromCp1252("Adicionar Dispositivo"), wxPoint(27, 23), wxSize(459, 347),
               wxCAPTION | wxCLOSE_BOX),
      deviceClass_(deviceClass) {
  subTitle_ = new wxStaticText(this, kIdSubTitle, fromCp1252("&Controladores Disponíveis"),
                               wxPoint(9, 11), wxSize(226, 34), wxST_NO_AUTORESIZE, "SubTit");
  list_ =
      new kxListBox(this, kIdList, wxPoint(10, 46), wxSize(430, 200), wxSUNKEN_BORDER | wxVSCROLL);
  list_->SetBackgroundColour(*wxWHITE);
  ok_ = new wxButton(this, wxID_OK, "Ok", wxPoint(9, 266), wxSize(100, 32), 0, wxDefaultValidator,
                     "BotOk");
  ok_->SetDefault();
  new wxButton(this, wxID_CANCEL, "Cancelar", wxPoint(114, 266), wxSize(100, 32), 0,
               wxDefaultValidator, "BotCancelar");
  Centre();
}

void NovoDriver::Fill() {
  subTitle_->SetLabel(fromCp1252(offeredDriversTitle(deviceClass_)));
  list_->Clear();
  for (const OfferedDriver& driver : offeredDrivers(deviceClass_)) {
    // The row index cannot stand in for the entry: if the first driver were left out, row 0 would
    // carry entry 1.
    list_->Append(driver.description, driver.entry);
  }
  if (list_->model().count() == 0) {
    ok_->Disable();
  } else {
    list_->SetSelection(0);
  }
  list_->SetFocus();
}

void NovoDriver::OnOk(wxCommandEvent&) {
  const std::int32_t row = list_->GetSelection();
  // With no selection GetClientNumber would answer 0, which could name a real entry, so the row is
  // checked first.
  if (row < 0) return;
  const auto n = static_cast<std::uint32_t>(list_->GetClientNumber(row));
  // A failed installation keeps the dialog open.
  if (AlteraDriver(deviceClass_.key, n, GetHandle()) != 0) EndModal(1);
}

// The owner destroys the dialog after its modal loop: a close request only
// ends that loop, as cancelled.
void NovoDriver::OnClose(wxCloseEvent&) {
  // EndModal is valid only inside a modal loop; a dialog shown without one is just hidden.
  if (IsModal()) {
    EndModal(wxID_CANCEL);
  } else {
    Hide();
  }
}

}  // namespace kx::devsetup
