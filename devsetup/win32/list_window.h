// kxListBox on the Win32 API: the installer's own single-selection list,
// drawn by itself over ListModel (rows, moves, type-ahead, scrolling), with
// an optional picture and check mark per row. It tells its parent only of
// selection changes, as a list box does (WM_COMMAND, LBN_SELCHANGE), and
// answers a list box's read messages (LB_GETCOUNT, LB_GETCURSEL,
// LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA) for whoever looks at it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx/devsetup/list_model.h"
#include "kx/platform/win32/win.h"

namespace kx::devsetup::win32 {

// A picture drawn on demand at a place; empty when `draw` is.
struct ListPicture {
  int width = 0;
  int height = 0;
  std::function<void(HDC dc, int x, int y)> draw;
  bool empty() const { return !draw; }
};

class ListWindow {
 public:
  static constexpr const wchar_t* kClassName = L"kxListBox";

  // A child of `parent` in pixels; `scrollBar`: a vertical scroll bar.
  ListWindow(HWND parent, int id, int x, int y, int width, int height, bool scrollBar);
  ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  HWND handle() const { return hwnd_; }

  // Adds a row (Windows-1252 text); returns its index.
  std::int32_t append(const std::string& text, std::int32_t clientNumber, ListPicture picture = {});
  void clear();
  void check(std::int32_t row, bool checked);
  bool isChecked(std::int32_t row) const { return model_.isChecked(row); }
  std::int32_t clientNumber(std::int32_t row) const { return model_.clientNumber(row); }
  // -1 or a row inside the list; no redraw, no notification.
  void setSelection(std::int32_t row) { model_.setSelection(row); }
  std::int32_t selection() const { return model_.selection(); }

  void refreshAll();
  void showCheckMarks(bool show);
  void showPictures(bool show);
  void setCheckMarkPicture(ListPicture picture);

  const devsetup::ListModel& model() const { return model_; }
  std::int32_t rowHeight();
  bool focusFlag() const { return focused_; }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void recomputeRows();
  void apply(const devsetup::ListChange& change);
  void refreshRow(std::int32_t row);
  void updateScrollBar();
  void paint(HDC dc);
  bool onKey(WPARAM key);
  bool onScroll(WORD code, WORD position);

  HWND hwnd_ = nullptr;
  int id_ = 0;
  bool scrollBar_ = false;
  HFONT font_ = nullptr;
  devsetup::ListModel model_;
  std::vector<ListPicture> pictures_;  // one per row; may be empty
  ListPicture checkMark_;
  std::int32_t rowHeight_ = -1;
  bool focused_ = false;
  bool showCheckMarks_ = false;
  bool showPictures_ = false;
  int widestPicture_ = 0;
  int tallestPicture_ = 0;
};

}  // namespace kx::devsetup::win32
