// kxListBox on a display: events, focus drawing, size and the toolkit's input.
#include "kx/devsetup/kx_list_box.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "window_support.h"

namespace kx::devsetup::test {
namespace {

// Exercises the list box in a shown frame, next to a plain window that can take the focus away
// from it. The fixture adds four rows and records the row number of each wxEVT_LISTBOX in events_,
// so the tests can tell a move that was announced from a selection that changed silently. Most
// input is handed straight to the list's handlers; focus, drawing and simulated typing go through
// the display and have to be waited for.
class ListBoxOnDisplay : public ::testing::Test {
 protected:
  ListBoxOnDisplay()
      : frame_(new wxFrame(nullptr, wxID_ANY, "kxListBox", wxPoint(50, 50), wxSize(300, 300))) {
    list_ = new kxListBox(&*frame_, 77, wxPoint(0, 0), wxSize(200, 200), wxVSCROLL);
    list_->SetBackgroundColour(*wxWHITE);
    other_ = new wxWindow(&*frame_, wxID_ANY, wxPoint(210, 0), wxSize(50, 50));
    for (const char* text : {"Emissor", "Balança", "Cartão", "Leitora"}) list_->Append(text, 0);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
      events_.push_back(event.GetInt());
      EXPECT_EQ(event.GetId(), 77);
    });
    pump();
  }

  // The handler has run by the time this returns, whether or not the list has the focus, so
  // events_ can be checked at once.
  void key(int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    list_->ProcessWindowEvent(event);
  }
  void character(int code) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    list_->ProcessWindowEvent(event);
  }
  // The colour at a point of the list as it is on screen.
  wxColour colourAt(int x, int y) {
    // The row must be repainted before its pixel is read, or the colour could date from before a
    // focus change.
    list_->Refresh();
    list_->Update();
    pump();
    wxClientDC dc(list_);
    wxColour colour;
    dc.GetPixel(x, y, &colour);
    return colour;
  }

  Shown<wxFrame> frame_;
  kxListBox* list_;
  wxWindow* other_;
  std::vector<int> events_;
};

TEST_F(ListBoxOnDisplay, MovesSendOneSelectionEventEach) {
  // Setting the selection from code sends no event, and neither do DOWN and END on the last row.
  // PAGEUP then goes from 3 to 0, where HOME has nothing left to move.
  list_->SetSelection(3);
  key(WXK_DOWN);
  key(WXK_END);
  EXPECT_TRUE(events_.empty());
  key(WXK_PAGEUP);
  key(WXK_HOME);
  EXPECT_EQ(events_, (std::vector<int>{0}));
  character('c');
  character('a');
  EXPECT_EQ(events_, (std::vector<int>{0, 2}));
}

TEST_F(ListBoxOnDisplay, ClickSelectsTheRowUnderThePointer) {
  const int height = list_->RowHeight();
  wxMouseEvent below(wxEVT_LEFT_DOWN);
  // Four rows fill y from 0 to height * 4 - 1, so this point lies just past the last one.
  below.m_y = height * 4 + 1;
  list_->ProcessWindowEvent(below);
  EXPECT_EQ(list_->GetSelection(), -1);
  EXPECT_TRUE(events_.empty());
  wxMouseEvent second(wxEVT_LEFT_DOWN);
  second.m_y = height + 1;
  list_->ProcessWindowEvent(second);
  EXPECT_EQ(list_->GetSelection(), 1);
  EXPECT_EQ(events_, (std::vector<int>{1}));
}

TEST_F(ListBoxOnDisplay, SelectedRowIsABarWithFocusAndAnOutlineWithout) {
  list_->SetSelection(0);
  list_->SetFocus();
  ASSERT_TRUE(pumpUntil([this] { return list_->FocusFlag(); }));
  // Half way down the row and well to the right, the point misses both the text and the outline's
  // edge.
  const int middle = list_->RowHeight() / 2;
  EXPECT_EQ(colourAt(150, middle), *wxBLACK);
  other_->SetFocus();
  ASSERT_TRUE(pumpUntil([this] { return !list_->FocusFlag(); }));
  EXPECT_EQ(colourAt(150, middle), *wxWHITE);
}

TEST_F(ListBoxOnDisplay, TypingThroughTheToolkitSelects) {
  list_->SetFocus();
  ASSERT_TRUE(pumpUntil([this] { return list_->FocusFlag(); }));
  wxUIActionSimulator input;
  input.Char('c');
  pumpUntil([this] { return list_->GetSelection() == 2; });
  EXPECT_EQ(list_->GetSelection(), 2);
}

TEST(ListBoxSize, DefaultSizeIsTwentyCharactersByTenRows) {
  Shown<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "kxListBox"));
  auto* list = new kxListBox(&*frame, wxID_ANY, wxDefaultPosition, wxSize(-1, -1));
  const wxSize best = list->GetBestSize();
  EXPECT_EQ(best.GetWidth(), list->GetCharWidth() * 20);
  EXPECT_EQ(best.GetHeight(), list->RowHeight() * 10);
}

}  // namespace
}  // namespace kx::devsetup::test
