// screengrab <file.png> [seconds]: saves the whole screen of the display it
// runs on as a PNG, once a window has had `seconds` (default 3) to appear.
// scripts/run-installer uses it to show the installer on a display nobody sees.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>

namespace {

class GrabApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc < 2) {
      std::fprintf(stderr, "usage: screengrab <file.png> [seconds]\n");
      return false;
    }
    wxInitAllImageHandlers();
    file_ = argv[1];
    const long seconds = argc > 2 ? std::strtol(argv[2].mb_str(), nullptr, 10) : 3;
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { grab(); });
    timer_.StartOnce(static_cast<int>(seconds * 1000));
    return true;
  }
  int OnExit() override { return result_; }

 private:
  void grab() {
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
    {
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, 0, 0);
    }
    result_ = bitmap.ConvertToImage().SaveFile(file_, wxBITMAP_TYPE_PNG) ? 0 : 1;
    ExitMainLoop();
  }

  wxString file_;
  wxTimer timer_;
  int result_ = 1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GrabApp);

int main(int argc, char** argv) {
  const int started = wxEntry(argc, argv);
  return started;
}
