/*
 * Translates window events into ListModel calls and the model's answers into redraws, scroll-bar
 * updates and selection events. Key, character, mouse and scroll handlers get a ListChange from
 * the model, and apply carries it out. pictures_ runs parallel to the model's rows, so both grow
 * and empty together. The row height is measured on first need and again when the font, the check
 * mark, the shown pictures or the window size changes, and each measurement also gives the model a
 * new page size.
 */
#include "kx/devsetup/kx_list_box.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "kx/devsetup/cp1252.h"

namespace kx::devsetup {

wxBEGIN_EVENT_TABLE(kxListBox, wxControl) EVT_CHAR(kxListBox::OnChar)
    EVT_KEY_DOWN(kxListBox::OnKeyDown) EVT_PAINT(kxListBox::OnPaint)
        EVT_LEFT_DOWN(kxListBox::OnMousePress) EVT_RIGHT_DOWN(kxListBox::OnMousePress)
            EVT_SET_FOCUS(kxListBox::OnFocusGained) EVT_KILL_FOCUS(kxListBox::OnFocusLost)
                EVT_SCROLLWIN(kxListBox::OnScroll) EVT_SIZE(kxListBox::OnSize) wxEND_EVENT_TABLE()

                    namespace {
  constexpr int kDefaultRows = 10;

}  // namespace

kxListBox::kxListBox(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                     long style)
    : requested_(size) {
  // Create runs in the body, when requested_ is already set, because DoGetBestSize reads it.
  // wxWANTS_CHARS brings Tab, Enter and the arrows to this control instead of to dialog
  // navigation.
  Create(parent, id, position, size, style | wxWANTS_CHARS, wxDefaultValidator, "kxListBox");
  // OnPaint fills the whole client area itself, so the system need not erase it first, which would
  // flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  updateScrollBar();
}

std::int32_t kxListBox::RowHeight() {
  if (rowHeight_ < 0) recomputeRows();
  return rowHeight_;
}

void kxListBox::recomputeRows() {
  rowHeight_ = listRowHeight(GetCharHeight(), checkMark_.IsOk() ? checkMark_.GetHeight() : 0,
                             showPictures_, widestPicture_.GetHeight());
  model_.setPageHeight(GetClientSize().GetHeight(), rowHeight_);
}

std::int32_t kxListBox::Append(const std::string& text, std::int32_t clientNumber,
                               const wxBitmap& picture) {
  const std::int32_t row = model_.append(text, clientNumber);
  // Invalid pictures are stored too, because OnPaint indexes pictures_ by row.
  pictures_.push_back(picture);
  if (picture.IsOk() && (picture.GetWidth() > widestPicture_.GetWidth() ||
                         picture.GetHeight() > widestPicture_.GetHeight())) {
    // Width and height grow separately: 32 x 16 followed by 16 x 40 gives 32 x 40.
    widestPicture_.Set(std::max(widestPicture_.GetWidth(), picture.GetWidth()),
                       std::max(widestPicture_.GetHeight(), picture.GetHeight()));
    if (showPictures_) recomputeRows();
  }
  updateScrollBar();
  return row;
}

void kxListBox::Clear() {
  model_.clear();
  pictures_.clear();
  updateScrollBar();
}

void kxListBox::Check(std::int32_t row, bool checked) {
  model_.check(row, checked);
  RefreshAll();
}

void kxListBox::RefreshAll() { Refresh(false); }

// No new row height is needed: recomputeRows counts the mark's height whether marks are shown or
// not.
void kxListBox::ShowCheckMarks(bool show) { showCheckMarks_ = show; }

void kxListBox::ShowPictures(bool show) {
  showPictures_ = show;
  recomputeRows();
}

void kxListBox::SetCheckMarkPicture(const wxImage& image) { SetCheckMarkPicture(wxBitmap(image)); }

void kxListBox::SetCheckMarkPicture(const wxBitmap& picture) {
  checkMark_ = picture;
  recomputeRows();
}

bool kxListBox::SetFont(const wxFont& font) {
  const bool changed = wxControl::SetFont(font);
  recomputeRows();
  return changed;
}

wxSize kxListBox::DoGetBestSize() const {
  // A requested size wins, each dimension on its own. Otherwise the longest text sets the width
  // and ten rows the height: with a 16-pixel font and no measured row, 10 * (16 + 2) = 180.
  const int width = requested_.GetWidth() > 0
                        ? requested_.GetWidth()
                        : GetCharWidth() * static_cast<int>(model_.longestText());
  int rowHeight = rowHeight_;
  if (rowHeight < 0) rowHeight = GetCharHeight() + 2;
  const int height = requested_.GetHeight() > 0 ? requested_.GetHeight() : rowHeight * kDefaultRows;
  return wxSize(width, height);
}

void kxListBox::OnSize(wxSizeEvent& event) {
  recomputeRows();
  RefreshAll();
  event.Skip();
}

void kxListBox::updateScrollBar() {
  if (!HasFlag(wxVSCROLL)) return;
  // The thumb stands for the selection, not the top row: 15 rows give positions 0 to 14, and no
  // selection shows as 0.
  SetScrollbar(wxVERTICAL, std::max(0, model_.selection()), 1, model_.count());
}

void kxListBox::refreshRow(std::int32_t row) {
  // Rows scrolled off above need no redraw; the -1 of no selection also stops here.
  if (row < model_.top()) return;
  const int height = RowHeight();
  RefreshRect(wxRect(0, (row - model_.top()) * height, GetClientSize().GetWidth(), height), false);
}

void kxListBox::apply(const ListChange& change) {
  if (change.selectionChanged) {
    if (change.topChanged) {
      RefreshAll();
    } else {
      refreshRow(change.oldSelection);
      refreshRow(model_.selection());
    }
    // The model already holds the new selection, so a handler that asks GetSelection gets the new
    // row.
    wxCommandEvent selected(wxEVT_LISTBOX, GetId());
    selected.SetEventObject(this);
    selected.SetInt(model_.selection());
    ProcessWindowEvent(selected);
  }
  updateScrollBar();
}

void kxListBox::OnKeyDown(wxKeyEvent& event) {
  ListKey key = ListKey::kOther;
  switch (event.GetKeyCode()) {
    case WXK_TAB:
      key = event.ShiftDown() ? ListKey::kShiftTab : ListKey::kTab;
      break;
    case WXK_PAGEUP:
      key = ListKey::kPageUp;
      break;
    case WXK_PAGEDOWN:
      key = ListKey::kPageDown;
      break;
    case WXK_HOME:
      key = ListKey::kHome;
      break;
    case WXK_END:
      key = ListKey::kEnd;
      break;
    case WXK_UP:
      key = ListKey::kUp;
      break;
    case WXK_DOWN:
      key = ListKey::kDown;
      break;
    default:
      break;
  }
  // Called for its effect: the first measurement gives the model its page size, which Page Up and
  // Page Down need.
  RowHeight();
  const ListChange change = model_.key(key);
  if (!change.handled) {
    // A skipped key goes on to become a character event, which is how letters reach OnChar.
    event.Skip();
    return;
  }
  if (key == ListKey::kTab || key == ListKey::kShiftTab) {
    // wxWANTS_CHARS took Tab away from the dialog, so the focus is moved by hand.
    Navigate(key == ListKey::kTab ? wxNavigationKeyEvent::IsForward
                                  : wxNavigationKeyEvent::IsBackward);
  }
  apply(change);
}

void kxListBox::OnChar(wxKeyEvent& event) {
  const ListChange change = model_.character(static_cast<std::uint32_t>(event.GetKeyCode()));
  if (!change.handled) {
    event.Skip();
    return;
  }
  apply(change);
}

void kxListBox::OnMousePress(wxMouseEvent& event) {
  // The press is not skipped, so default handling cannot give the focus; it is taken here.
  if (!focused_ && !HasFocus()) SetFocus();
  apply(model_.click(event.GetY(), RowHeight()));
}

void kxListBox::OnFocusGained(wxFocusEvent& event) {
  focused_ = true;
  // Only the selected row looks different with the focus, so it alone is redrawn.
  refreshRow(model_.selection());
  event.Skip();
}

void kxListBox::OnFocusLost(wxFocusEvent& event) {
  focused_ = false;
  refreshRow(model_.selection());
  event.Skip();
}

void kxListBox::OnScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxVERTICAL) {
    event.Skip();
    return;
  }
  RowHeight();
  const wxEventType type = event.GetEventType();
  ListScroll kind;
  if (type == wxEVT_SCROLLWIN_TOP) {
    kind = ListScroll::kTop;
  } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
    kind = ListScroll::kBottom;
  } else if (type == wxEVT_SCROLLWIN_LINEUP) {
    kind = ListScroll::kLineUp;
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    kind = ListScroll::kLineDown;
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    kind = ListScroll::kPageUp;
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    kind = ListScroll::kPageDown;
  } else if (type == wxEVT_SCROLLWIN_THUMBTRACK) {
    kind = ListScroll::kThumbTrack;
  } else {
    event.Skip();
    return;
  }
  apply(model_.scroll(kind, event.GetPosition()));
}

void kxListBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize client = GetClientSize();
  const wxColour background = GetBackgroundColour();
  dc.SetBrush(wxBrush(background));
  dc.SetPen(wxPen(background));
  dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  const int height = RowHeight();
  const ListColumns columns = listColumns(showPictures_, widestPicture_.GetWidth(), showCheckMarks_,
                                          checkMark_.IsOk() ? checkMark_.GetWidth() : 0);
  const int pictureColumn = columns.picture;
  const int markColumn = columns.checkMark;
  const int textColumn = columns.text;

  // A last row that fits only in part is drawn too: at 266 pixels and 34 a row, the eighth starts
  // at 238 and is cut.
  for (std::int32_t row = model_.top(), y = 0; row < model_.count() && y < client.GetHeight();
       ++row, y += height) {
    const wxBitmap& picture = pictures_[static_cast<std::size_t>(row)];
    if (showPictures_ && picture.IsOk()) {
      dc.DrawBitmap(picture, pictureColumn, y + (height - picture.GetHeight()) / 2, true);
    }
    if (showCheckMarks_ && checkMark_.IsOk() && model_.isChecked(row)) {
      dc.DrawBitmap(checkMark_, markColumn, y + (height - checkMark_.GetHeight()) / 2, true);
    }
    const wxString text = fromCp1252(model_.row(row).text);
    const wxRect area(textColumn, y, client.GetWidth() - textColumn, height);
    wxColour ink = GetForegroundColour();
    if (row == model_.selection()) {
      // With the focus the text column is a black bar with white text; without it, a black frame
      // keeps the selection visible.
      if (focused_) {
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        ink = *wxWHITE;
      } else {
        dc.SetBrush(wxBrush(background));
        dc.SetPen(*wxBLACK_PEN);
      }
      dc.DrawRectangle(area);
    }
    dc.SetTextForeground(ink);
    const int textHeight = dc.GetCharHeight();
    dc.DrawText(text, textColumn + ListColumns::kTextIndent, y + (height - textHeight) / 2);
  }
}

}  // namespace kx::devsetup
