// kxListBox: the installer's own single-selection list. It draws its rows
// (an optional picture, an optional check mark, a text), takes its own keys
// (Tab and the arrows too) and reports only selection changes, as a list-box
// selection event with its identifier. What it knows apart from drawing is
// in ListModel.
#pragma once
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "kx/devsetup/list_model.h"

namespace kx::devsetup {

class kxListBox : public wxControl {
 public:
  kxListBox(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);

  // Adds a row (text in Windows-1252); returns its index.
  std::int32_t Append(const std::string& text, std::int32_t clientNumber,
                      const wxBitmap& picture = wxNullBitmap);
  void Clear();
  void Check(std::int32_t row, bool checked);
  bool IsChecked(std::int32_t row) const { return model_.isChecked(row); }
  std::int32_t GetClientNumber(std::int32_t row) const { return model_.clientNumber(row); }
  // -1 or a row inside the list; no redraw, no event.
  void SetSelection(std::int32_t row) { model_.setSelection(row); }
  std::int32_t GetSelection() const { return model_.selection(); }

  virtual void RefreshAll();
  virtual void ShowCheckMarks(bool show);
  virtual void ShowPictures(bool show);
  virtual void SetCheckMarkPicture(const wxImage& image);
  virtual void SetCheckMarkPicture(const wxBitmap& picture);

  bool SetFont(const wxFont& font) override;

  // For the owner's tests.
  const ListModel& model() const { return model_; }
  std::int32_t RowHeight();
  bool FocusFlag() const { return focused_; }

 protected:
  wxSize DoGetBestSize() const override;

  virtual void OnChar(wxKeyEvent& event);
  virtual void OnKeyDown(wxKeyEvent& event);
  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnMousePress(wxMouseEvent& event);
  virtual void OnFocusGained(wxFocusEvent& event);
  virtual void OnFocusLost(wxFocusEvent& event);
  virtual void OnScroll(wxScrollWinEvent& event);

 private:
  void OnSize(wxSizeEvent& event);
  void recomputeRows();
  void apply(const ListChange& change);
  void refreshRow(std::int32_t row);
  void updateScrollBar();

  ListModel model_;
  std::vector<wxBitmap> pictures_;  // one per row; may be invalid
  wxBitmap checkMark_;
  std::int32_t rowHeight_ = -1;
  bool focused_ = false;
  bool showCheckMarks_ = false;
  bool showPictures_ = false;
  wxSize widestPicture_{0, 0};
  wxSize requested_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kx::devsetup
