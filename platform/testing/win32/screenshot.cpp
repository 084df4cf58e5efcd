/*
 * Copies a window's client area from the screen, saves it as a PNG and compares it pixel by pixel
 * with a stored reference. GDI does the copying; GDI+ only encodes and decodes the files, so it
 * must be started before a save or load and stay up until their bitmaps are freed. Pictures are
 * held as tightly packed 24-bit pixels: the row padding bitmaps need is dropped on taking and
 * loading and added again on saving. In update mode the picture becomes the reference and nothing
 * is compared.
 */
#include "kx/platform/win32/screenshot.h"

#include <algorithm>

// After windows.h: the property types, and the min and max that GDI+'s
// headers take from windows.h unless NOMINMAX keeps them out.
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace kx::platform::win32 {
namespace {

// A pixel counts as different past this much in any channel; a picture
// matches while at most this share of its pixels differ.
constexpr int kChannelTolerance = 64;
// The limit is rounded down to whole pixels: 640x480 has 307200 pixels, 0.002 of them is 614.4, so
// 614 may differ and 615 fail.
constexpr double kDifferentShare = 0.002;

// The PNG encoder's class identifier.
constexpr CLSID kPngEncoder = {
    0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// Pixel x, y starts at byte (y * width + x) * 3; in a picture 10 wide, pixel 2, 1 starts at 36.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgr;  // top row first, 3 bytes a pixel, no padding
};

// Ties GDI+ startup and shutdown to a scope. Shutdown runs only after a successful start, and
// copying is deleted because two owners would shut the same token down twice.
class GdiPlus {
 public:
  GdiPlus() {
    Gdiplus::GdiplusStartupInput input;
    ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiPlus() {
    if (ok_) Gdiplus::GdiplusShutdown(token_);
  }
  GdiPlus(const GdiPlus&) = delete;
  GdiPlus& operator=(const GdiPlus&) = delete;
  bool ok() const { return ok_; }

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

// Frees bitmaps made by the flat GDI+ functions. This has to happen before GdiplusShutdown; save()
// and load() keep their bitmaps local, so they are gone in time.
struct BitmapDeleter {
  void operator()(Gdiplus::GpBitmap* bitmap) const {
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
  }
};
using Bitmap = std::unique_ptr<Gdiplus::GpBitmap, BitmapDeleter>;

// What the display shows of the client area, once every pending paint is done.
Picture take(HWND window) {
  // The picture is copied from the screen, so a window lying on top would be in it. Position and
  // size stay as they are.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG message;
  // Twenty rounds of 10 ms give about 200 ms for drawing to settle. PeekMessageW sees only the
  // calling thread's messages, so this must run on the thread that owns the window.
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) DispatchMessageW(&message);
    Sleep(10);  // the X server draws on its own time
  }
  RECT client{};
  GetClientRect(window, &client);
  Picture picture;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  picture.width = client.right;
  picture.height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC shown = GetDC(window);
  HBITMAP section = CreateDIBSection(shown, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(shown);
  HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, picture.width, picture.height, shown, 0, 0, SRCCOPY);
  // GDI may batch its drawing; the copy must be finished before the pixels are read directly
  // through `bits`.
  GdiFlush();
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
  const int stride = (picture.width * 3 + 3) & ~3;
  picture.bgr.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row =
        static_cast<const unsigned char*>(bits) + static_cast<std::size_t>(y) * stride;
    std::copy(row, row + picture.width * 3,
              picture.bgr.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3);
  }
  // A bitmap cannot be deleted while a device context has it selected, so the old one goes back
  // first. Deleting the section also frees `bits`, which is why the rows were copied before.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(section);
  ReleaseDC(window, shown);
  return picture;
}

// GDI+ does not copy the buffer given to GdipCreateBitmapFromScan0. `padded` is declared before
// the bitmap and so outlives it.
bool save(const Picture& picture, const std::wstring& path) {
  std::vector<unsigned char> padded;
  const int stride = (picture.width * 3 + 3) & ~3;
  padded.resize(static_cast<std::size_t>(stride) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.bgr.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3,
                picture.width * 3, padded.begin() + static_cast<std::ptrdiff_t>(y) * stride);
  }
  Gdiplus::GpBitmap* raw = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(picture.width, picture.height, stride,
                                                     PixelFormat24bppRGB, padded.data(),
                                                     &raw) != Gdiplus::Ok) {
    return false;
  }
  Bitmap bitmap(raw);
  return Gdiplus::DllExports::GdipSaveImageToFile(bitmap.get(), path.c_str(), &kPngEncoder,
                                                  nullptr) == Gdiplus::Ok;
}

// Locking as 24 bits a pixel converts whatever pixel format the file has. `picture` is changed
// only once the lock has succeeded.
bool load(const std::wstring& path, Picture* picture) {
  Gdiplus::GpBitmap* raw = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &raw) != Gdiplus::Ok) {
    return false;
  }
  Bitmap bitmap(raw);
  UINT width = 0;
  UINT height = 0;
  Gdiplus::DllExports::GdipGetImageWidth(bitmap.get(), &width);
  Gdiplus::DllExports::GdipGetImageHeight(bitmap.get(), &height);
  Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data{};
  if (Gdiplus::DllExports::GdipBitmapLockBits(bitmap.get(), &all, Gdiplus::ImageLockModeRead,
                                              PixelFormat24bppRGB, &data) != Gdiplus::Ok) {
    return false;
  }
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->bgr.resize(static_cast<std::size_t>(width) * height * 3);
  for (UINT y = 0; y < height; ++y) {
    // The distance between rows is taken from Stride, which includes padding and is signed, not
    // from the width.
    const auto* row = static_cast<const unsigned char*>(data.Scan0) +
                      static_cast<std::ptrdiff_t>(y) * data.Stride;
    std::copy(row, row + width * 3,
              picture->bgr.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
  }
  Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap.get(), &data);
  return true;
}

// Widens byte by byte, which suits ASCII paths and names only.
std::wstring widePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

}  // namespace

std::string compareWithReference(HWND window, const std::string& name) {
  // Declared first, so GDI+ is shut down after everything below is done with it.
  GdiPlus gdiPlus;
  if (!gdiPlus.ok()) return "GDI+ did not start";
  const Picture actual = take(window);
  std::filesystem::create_directories("screenshots");
  // Saved before any check, so there is a picture to look at even when the reference is absent or
  // has another size.
  save(actual, widePath("screenshots\\" + name + ".png"));
  const std::string reference = std::string(KX_SCREENSHOT_DIR) + "/" + name + ".png";
  const char* update = std::getenv("KX_UPDATE_SCREENSHOTS");
  // Only the exact value "1" updates; anything else compares.
  if (update != nullptr && std::string(update) == "1") {
    return save(actual, widePath(reference)) ? std::string() : "could not write " + reference;
  }
  Picture expected;
  if (!load(widePath(reference), &expected)) return "no reference " + reference;
  // The loop below uses one index for both pictures, so their sizes must be equal before it runs.
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           ", reference " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  const long pixels = static_cast<long>(actual.width) * actual.height;
  long different = 0;
  for (long i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      // The worst channel decides, not the sum: differences of 10, 60 and 64 leave the pixel
      // equal, while a single 65 makes it different.
      worst = std::max(worst, std::abs(actual.bgr[i * 3 + c] - expected.bgr[i * 3 + c]));
    }
    if (worst > kChannelTolerance) ++different;
  }
  if (different > static_cast<long>(pixels * kDifferentShare)) {
    return std::to_string(different) + " of " + std::to_string(pixels) + " pixels differ from " +
           reference + " (taken: screenshots/" + name + ".png)";
  }
  return {};
}

}  // namespace kx::platform::win32
