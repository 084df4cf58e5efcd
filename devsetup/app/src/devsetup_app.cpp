// devsetup32: the application object makes the main window its top window.
#include <wx/app.h>

#include "kx/devsetup/main_frame.h"

namespace {

class DevsetupApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    auto* frame = new kx::devsetup::devsetupFrm();  // destroys itself when closed
    SetTopWindow(frame);
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(DevsetupApp);
