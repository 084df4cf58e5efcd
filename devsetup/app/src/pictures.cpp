#include "kx/devsetup/pictures.h"

#include <wx/dcmemory.h>

#include <array>

namespace kx::devsetup {
namespace {

constexpr int kSide = 32;

// One colour per picture and a letter on it: plain, and the same on every display.
constexpr std::array<unsigned long, kClassPictureCount> kColours = {
    0x2F5F9F, 0x3F8F3F, 0x8F6F2F, 0x6F3F8F, 0x2F8F8F, 0x8F2F2F, 0x4F4F4F,
    0x9F7F1F, 0x1F5F3F, 0x5F1F5F, 0x3F3F9F, 0x7F3F1F, 0x1F7F7F, 0x5F5F1F};
constexpr const char* kLetters = "EBLTDGAKCVXPMR";

wxBitmap square(unsigned long rgb, char letter) {
  wxBitmap bitmap(kSide, kSide, 24);
  wxMemoryDC dc(bitmap);
  const wxColour colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(wxPen(colour));
  dc.DrawRoundedRectangle(2, 2, kSide - 4, kSide - 4, 4);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(14).Bold());
  const wxString text(letter);
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (kSide - extent.GetWidth()) / 2, (kSide - extent.GetHeight()) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

wxBitmap classPicture(int index) {
  if (index < 0 || index >= kClassPictureCount) index = 0;
  return square(kColours[static_cast<std::size_t>(index)], kLetters[index]);
}

wxBitmap checkMarkPicture() {
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(0, 128, 0), 3));
  dc.DrawLine(2, 8, 6, 12);
  dc.DrawLine(6, 12, 13, 3);
  dc.SelectObject(wxNullBitmap);
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));  // the bitmap owns its mask
  return bitmap;
}

wxIcon programIcon() {
  wxIcon icon;
  icon.CopyFromBitmap(square(0x2F5F9F, 'K'));
  return icon;
}

}  // namespace kx::devsetup
