// The installer's main window: the fifteen device classes with a check mark
// for each installed one, the selected class's details, and the buttons to
// change, uninstall and configure its driver.
#pragma once
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "kx/devsetup/installer_screen.h"
#include "kx/devsetup/kx_list_box.h"

namespace kx::devsetup {

class devsetupFrm : public wxFrame {
 public:
  enum : int {
    kId = 1,
    kIdPanel = 1002,
    kIdList = 1016,
    kIdDescriptionBox = 1004,
    kIdDriverBox = 1005,
    kIdModuleBox = 1006,
    kIdDescription = 1007,
    kIdDriver = 1008,
    kIdModule = 1009,
    kIdChange = 1018,
    kIdUninstall = 1017,
    kIdConfigure = 1019,
  };

  explicit devsetupFrm(wxWindow* parent = nullptr);

  const ClassState& classState(std::size_t row) const { return classes_[row]; }
  kxListBox& list() { return *list_; }

 private:
  void showDetails();
  std::int32_t selectedRow() const;

  void OnSelect(wxCommandEvent& event);
  void OnChange(wxCommandEvent& event);
  void OnUninstall(wxCommandEvent& event);
  void OnConfigure(wxCommandEvent& event);
  void OnEnd(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  InstallerClasses classes_;
  // Child windows, owned by the frame.
  wxPanel* panel_;
  kxListBox* list_;
  wxStaticText* description_;
  wxStaticText* driver_;
  wxStaticText* module_;
  wxButton* uninstall_;
  wxButton* configure_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kx::devsetup
