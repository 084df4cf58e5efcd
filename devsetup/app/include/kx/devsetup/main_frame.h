// The installer's main window: the fifteen device classes with a check mark
// for each installed one, the selected class's details, and the buttons to
// change, uninstall and configure its driver.
#pragma once
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "kx/devsetup/device_classes.h"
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

  // One row's class and what is installed for it.
  struct ClassState {
    DeviceClass deviceClass;
    std::string moduleFile;   // lower case; empty when none
    std::string description;  // Windows-1252
    bool installed = false;
  };
  const ClassState& classState(std::size_t row) const { return states_[row]; }
  kxListBox& list() { return *list_; }

 private:
  void readStatus(std::size_t row);
  void showDetails();
  std::int32_t selectedRow() const;

  void OnSelect(wxCommandEvent& event);
  void OnChange(wxCommandEvent& event);
  void OnUninstall(wxCommandEvent& event);
  void OnConfigure(wxCommandEvent& event);
  void OnEnd(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::vector<ClassState> states_;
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
