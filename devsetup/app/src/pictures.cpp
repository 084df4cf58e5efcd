/*
 * Draws the pictures in memory when they are asked for, without image files: class pictures and
 * the program icon share one lettered square, and the check mark is two lines on a masked ground.
 */
#include "kx/devsetup/pictures.h"

#include <wx/dcmemory.h>

namespace kx::devsetup {
namespace {

constexpr int kSide = kPictureSide;

wxBitmap square(PictureLook look) {
  const std::uint32_t rgb = look.rgb;
  wxBitmap bitmap(kSide, kSide, 24);
  wxMemoryDC dc(bitmap);
  // The colour is packed as 0xRRGGBB: 0x804020 gives red 128, green 64, blue 32.
  const wxColour colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(wxPen(colour));
  dc.DrawRoundedRectangle(2, 2, kSide - 4, kSide - 4, 4);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(14).Bold());
  const wxString text(look.letter);
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (kSide - extent.GetWidth()) / 2, (kSide - extent.GetHeight()) / 2);
  // The bitmap must leave the DC before it is copied or used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

wxBitmap classPicture(int index) { return square(classPictureLook(index)); }

wxBitmap checkMarkPicture() {
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(0, 128, 0), 3));
  dc.DrawLine(2, 8, 6, 12);
  dc.DrawLine(6, 12, 13, 3);
  dc.SelectObject(wxNullBitmap);
  // White becomes transparent, so the list's background shows around the strokes.
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));  // the bitmap owns its mask
  return bitmap;
}

wxIcon programIcon() {
  wxIcon icon;
  icon.CopyFromBitmap(square(kProgramIconLook));
  return icon;
}

}  // namespace kx::devsetup
