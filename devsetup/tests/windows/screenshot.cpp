#include "screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "window_support.h"

namespace kx::devsetup::test {
namespace {

// A pixel counts as different past this much in any channel; a picture
// matches while at most this share of its pixels differ.
constexpr int kChannelTolerance = 64;
constexpr double kDifferentShare = 0.002;

// The X server and GTK paint on their own clock (a frame clock, not an
// event): a fresh window is on screen only after some real time has passed.
// The wait is for the display only; nothing in the installer is timed.
void settle() {
  for (int i = 0; i < 40; ++i) {
    pump();
    wxMilliSleep(10);
  }
}

wxImage take(wxWindow* window) {
  window->Raise();
  window->Refresh();
  window->Update();
  settle();
  const wxSize area = window->GetClientSize();
  wxBitmap bitmap(area.GetWidth(), area.GetHeight(), 24);
  {
    wxClientDC shown(window);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &shown, 0, 0);
  }
  return bitmap.ConvertToImage();
}

}  // namespace

std::string compareWithReference(wxWindow* window, const std::string& name) {
  const wxImage actual = take(window);
  std::filesystem::create_directories("screenshots");
  actual.SaveFile("screenshots/" + name + ".png", wxBITMAP_TYPE_PNG);
  const std::string reference = std::string(KX_SCREENSHOT_DIR) + "/" + name + ".png";
  const char* update = std::getenv("KX_UPDATE_SCREENSHOTS");
  if (update != nullptr && std::string(update) == "1") {
    actual.SaveFile(reference, wxBITMAP_TYPE_PNG);
    return {};
  }
  wxImage expected;
  if (!expected.LoadFile(reference, wxBITMAP_TYPE_PNG)) return "no reference " + reference;
  if (expected.GetSize() != actual.GetSize()) {
    return "size " + std::to_string(actual.GetWidth()) + "x" + std::to_string(actual.GetHeight()) +
           ", reference " + std::to_string(expected.GetWidth()) + "x" +
           std::to_string(expected.GetHeight());
  }
  const long pixels = static_cast<long>(actual.GetWidth()) * actual.GetHeight();
  const unsigned char* a = actual.GetData();
  const unsigned char* e = expected.GetData();
  long different = 0;
  for (long i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i * 3 + c] - e[i * 3 + c]));
    if (worst > kChannelTolerance) ++different;
  }
  if (different > static_cast<long>(pixels * kDifferentShare)) {
    return std::to_string(different) + " of " + std::to_string(pixels) + " pixels differ from " +
           reference + " (taken: screenshots/" + name + ".png)";
  }
  return {};
}

}  // namespace kx::devsetup::test
