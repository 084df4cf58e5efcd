/*
 * Draws the installer's pictures with GDI and hands them out in two forms: closures that paint
 * into the device context the list passes at paint time, and one icon handle rendered into memory
 * bitmaps. Class pictures and icon share one drawing routine, so they differ only in colour and
 * letter. Pens, brushes and fonts live only while a picture is being drawn.
 */
#include "devsetup_pictures.h"

#include "kx/devsetup/device_classes.h"
#include "kx/platform/win32/window_kit.h"

namespace kx::devsetup::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

using devsetup::kPictureSide;
using devsetup::PictureLook;

// The old objects, text mode and colour go back before the wrappers leave scope, since GDI does
// not delete a pen or brush that is still selected.
void drawSquare(HDC dc, int x, int y, PictureLook look) {
  const COLORREF colour = colourOf(look.rgb);
  GdiObject brush(CreateSolidBrush(colour));
  GdiObject pen(CreatePen(PS_SOLID, 1, colour));
  HGDIOBJ oldBrush = SelectObject(dc, brush.get());
  HGDIOBJ oldPen = SelectObject(dc, pen.get());
  RoundRect(dc, x + 2, y + 2, x + kPictureSide - 2, y + kPictureSide - 2, 8, 8);
  // 14 points, bold, as the other toolkit's pictures.
  const int height = -MulDiv(14, GetDeviceCaps(dc, LOGPIXELSY), 72);
  // A negative height asks for character height, not cell height: at 96 dots per inch 14 * 96 / 72
  // = 18.67 rounds to 19, so -19 is passed.
  GdiObject font(CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Arial"));
  HGDIOBJ oldFont = SelectObject(dc, font.get());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldInk = SetTextColor(dc, RGB(255, 255, 255));
  RECT square{x, y, x + kPictureSide, y + kPictureSide};
  const wchar_t letter[2] = {static_cast<wchar_t>(look.letter), L'\0'};
  DrawTextW(dc, letter, 1, &square, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldInk);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

}  // namespace

ListPicture classPicture(int index) {
  // Captured by value below, since the picture is drawn after this call has returned.
  const PictureLook look = devsetup::classPictureLook(index);
  return ListPicture{kPictureSide, kPictureSide,
                     [look](HDC dc, int x, int y) { drawSquare(dc, x, y, look); }};
}

ListPicture checkMarkPicture() {
  return ListPicture{16, 16, [](HDC dc, int x, int y) {
                       GdiObject pen(CreatePen(PS_SOLID, 3, RGB(0, 128, 0)));
                       HGDIOBJ old = SelectObject(dc, pen.get());
                       MoveToEx(dc, x + 2, y + 8, nullptr);
                       LineTo(dc, x + 6, y + 12);
                       LineTo(dc, x + 13, y + 3);
                       SelectObject(dc, old);
                     }};
}

HICON programIcon() {
  static HICON icon = [] {
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, kPictureSide, kPictureSide);
    HBITMAP mask = CreateBitmap(kPictureSide, kPictureSide, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, mask);
    PatBlt(dc, 0, 0, kPictureSide, kPictureSide, BLACKNESS);  // opaque everywhere
    SelectObject(dc, colour);
    RECT all{0, 0, kPictureSide, kPictureSide};
    // The mask hides nothing, so the corners outside the rounded square show this white.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    drawSquare(dc, 0, 0, devsetup::kProgramIconLook);
    // Takes the colour bitmap out of the device context, as a selected bitmap cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON made = CreateIconIndirect(&info);  // copies both bitmaps
    DeleteObject(mask);
    DeleteObject(colour);
    return made;
  }();
  return icon;
}

}  // namespace kx::devsetup::win32
