// The add-driver dialog: lists the drivers kxdrv.inf offers for one class
// whose module file is present, and on "Ok" changes the class's driver.
#pragma once
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include "kx/devsetup/device_classes.h"
#include "kx/devsetup/kx_list_box.h"

namespace kx::devsetup {

class NovoDriver : public wxDialog {
 public:
  enum : int { kId = 1, kIdSubTitle = 1002, kIdList = 1001 };

  NovoDriver(wxWindow* parent, const DeviceClass& deviceClass);

  // Fills the list for the class; an empty list disables "Ok".
  void Fill();

  kxListBox& list() { return *list_; }

 private:
  void OnOk(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DeviceClass deviceClass_;
  wxStaticText* subTitle_;  // owned by the dialog, as every child window
  kxListBox* list_;
  wxButton* ok_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kx::devsetup
