/*
 * Draws a square emblem with GDI into a bitmap that matches the screen: a maroon tile, a white
 * hollow frame and a centred white initial, measured by forms::kEmblem. The drawing runs on the
 * first call only; later calls get the same handle, so callers must not delete it.
 */
#include "upgrader_pictures.h"

#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/window_kit.h"
#include "kx/upgrader/updater_forms.h"

namespace kx::upgrader::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

namespace forms = upgrader::forms;

HBITMAP drawEmblem() {
  const forms::EmblemLook& look = forms::kEmblem;
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC, since a new memory DC holds a monochrome bitmap and would give a
  // monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, look.side, look.side);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  {
    // This block closes before DeleteDC, so the objects in it end while the DC exists, in reverse
    // order: the pen's selection before the pen.
    Selected picture(dc, bitmap);
    const RECT tile{0, 0, look.side, look.side};
    GdiObject maroon(CreateSolidBrush(colourOf(forms::kMaroon)));
    FillRect(dc, &tile, static_cast<HBRUSH>(maroon.get()));
    // The frame's pen straddles the rectangle's edges, as the other
    // toolkit draws it.
    GdiObject pen(CreatePen(PS_SOLID, look.frameWidth, RGB(255, 255, 255)));
    Selected framePen(dc, pen.get());
    Selected hollow(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, look.frameInset, look.frameInset, look.side - look.frameInset,
              look.side - look.frameInset);
    const std::wstring face = wide(look.initialFace);
    Selected font(dc, namedFont(face.c_str(), look.initialPixels, true));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT area = tile;
    const std::wstring initial = wide(look.initial);
    DrawTextW(dc, initial.c_str(), static_cast<int>(initial.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  DeleteDC(dc);
  return bitmap;
}

}  // namespace

HBITMAP upgraderEmblem() {
  static HBITMAP emblem = drawEmblem();
  return emblem;
}

}  // namespace kx::upgrader::win32
