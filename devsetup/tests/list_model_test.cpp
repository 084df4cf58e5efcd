// kxListBox's moves, type-ahead and scrolling, without a display.
#include "kx/devsetup/list_model.h"

#include <gtest/gtest.h>

namespace kx::devsetup {
namespace {

// Rows are 20 high, so the page height is chosen to show exactly rowsPerPage of them.
ListModel listOf(std::initializer_list<const char*> texts, std::int32_t rowsPerPage = 10) {
  ListModel list;
  for (const char* text : texts) list.append(text, 0);
  list.setPageHeight(rowsPerPage * 20, 20);
  return list;
}

// A key at the end of the list counts as handled, so it is not passed on, but reports no change.
// Page up from row 2 with ten rows per page stops at row 0 and reports the old row.
TEST(ListModel, MovesStopAtTheEndsWithoutAnEvent) {
  ListModel list = listOf({"a", "b", "c"});
  list.setSelection(2);
  for (ListKey key : {ListKey::kDown, ListKey::kEnd}) {
    const ListChange change = list.key(key);
    EXPECT_TRUE(change.handled);
    EXPECT_FALSE(change.selectionChanged);
    EXPECT_EQ(list.selection(), 2);
  }
  const ListChange up = list.key(ListKey::kPageUp);
  EXPECT_TRUE(up.selectionChanged);
  EXPECT_EQ(up.oldSelection, 2);
  EXPECT_EQ(list.selection(), 0);
}

TEST(ListModel, KeysMoveTheSelection) {
  struct Case {
    std::int32_t from;
    ListKey key;
    std::int32_t to;
    bool handled;
  };
  // Twelve rows, three to a page. With no selection the move starts from row 0, so down gives 1
  // and up gives 0. Page down from 8 lands on 11, the last row, and stays there. Tab is handled
  // without moving, while an unknown key is left to the caller.
  const Case cases[] = {
      {-1, ListKey::kDown, 1, true},      {-1, ListKey::kUp, 0, true},
      {5, ListKey::kPageDown, 8, true},   {5, ListKey::kPageUp, 2, true},
      {0, ListKey::kPageDown, 3, true},   {8, ListKey::kPageDown, 11, true},
      {11, ListKey::kPageDown, 11, true}, {5, ListKey::kHome, 0, true},
      {5, ListKey::kEnd, 11, true},       {5, ListKey::kTab, 5, true},
      {5, ListKey::kOther, 5, false},
  };
  for (const Case& c : cases) {
    ListModel list = listOf({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, 3);
    list.setSelection(c.from);
    EXPECT_EQ(list.key(c.key).handled, c.handled) << c.from << " " << int(c.key);
    EXPECT_EQ(list.selection(), c.to) << c.from << " " << int(c.key);
  }
}

TEST(ListModel, TopRowFollowsTheSelection) {
  ListModel list = listOf({"0", "1", "2", "3", "4", "5"}, 2);
  EXPECT_FALSE(list.moveTo(1).topChanged);
  // With two rows showing, row 4 becomes the lower one, so the top row is 4 - 2 + 1 = 3. Row 1 was
  // already in view and moved nothing.
  const ListChange down = list.moveTo(4);
  EXPECT_TRUE(down.topChanged);
  EXPECT_EQ(list.top(), 3);
  list.moveTo(0);
  EXPECT_EQ(list.top(), 0);
}

TEST(ListModel, NothingMovesWithoutRows) {
  // No page height is set either, so the moves must cope with a list that has neither rows nor a
  // size.
  ListModel list;
  for (ListKey key : {ListKey::kDown, ListKey::kEnd, ListKey::kHome}) {
    EXPECT_FALSE(list.key(key).selectionChanged);
  }
  EXPECT_FALSE(list.scroll(ListScroll::kBottom).selectionChanged);
  EXPECT_EQ(list.selection(), -1);
}

TEST(ListModel, TypeAheadFindsTheFirstMatchIgnoringCase) {
  ListModel list = listOf({"Emissor", "Balança de Caixa", "Cartão Magnético", "Leitora CMC7"});
  // Titles are matched from their beginning: "Balança de Caixa" contains a c but is passed over,
  // and "Cartão Magnético" is the first that starts with one.
  EXPECT_TRUE(list.character('c').selectionChanged);
  EXPECT_EQ(list.selection(), 2);
  list.character('a');
  EXPECT_EQ(list.selection(), 2);
  EXPECT_EQ(list.typeAhead(), "CA");
  // No title starts with CAX: the search is emptied, the selection stays.
  EXPECT_FALSE(list.character('x').selectionChanged);
  EXPECT_EQ(list.typeAhead(), "");
  EXPECT_EQ(list.selection(), 2);
  // The search was emptied by the failed letter, so this b starts a new one instead of extending
  // CAX.
  list.character('b');
  EXPECT_EQ(list.selection(), 1);
  // A handled key empties it.
  list.character('a');
  list.key(ListKey::kDown);
  EXPECT_EQ(list.typeAhead(), "");
  // Characters outside 32..127 are passed on.
  EXPECT_FALSE(list.character(13).handled);
  EXPECT_FALSE(list.character(0xE7).handled);
}

TEST(ListModel, TypeAheadComparesAccentedLettersInUpperCase) {
  // The search starts from the first row and not from the selection, so x is found above the
  // selected row.
  ListModel list = listOf({"x", "ção"});
  list.setSelection(1);
  list.character('x');
  EXPECT_EQ(list.selection(), 0);
}

TEST(ListModel, ClickBelowTheLastRowChangesNothing) {
  ListModel list = listOf({"a", "b", "c"});
  list.setSelection(1);
  // Height 65 falls in row 65 / 20 = 3, one past the last. The later click at 45 falls in row 2.
  EXPECT_FALSE(list.click(3 * 20 + 5, 20).selectionChanged);
  EXPECT_EQ(list.selection(), 1);
  EXPECT_TRUE(list.click(2 * 20 + 5, 20).selectionChanged);
  EXPECT_EQ(list.selection(), 2);
}

TEST(ListModel, ScrollBarMoves) {
  // Seven rows, three to a page: bottom gives 6, a page up 3, a line up 2. The thumb position is
  // itself a row number, so 5 selects row 5 directly.
  ListModel list = listOf({"0", "1", "2", "3", "4", "5", "6"}, 3);
  list.scroll(ListScroll::kBottom);
  EXPECT_EQ(list.selection(), 6);
  list.scroll(ListScroll::kPageUp);
  EXPECT_EQ(list.selection(), 3);
  list.scroll(ListScroll::kLineUp);
  EXPECT_EQ(list.selection(), 2);
  list.scroll(ListScroll::kThumbTrack, 5);
  EXPECT_EQ(list.selection(), 5);
  list.scroll(ListScroll::kTop);
  EXPECT_EQ(list.selection(), 0);
}

// A thumb dragged past the last row must not select a row outside the list.
TEST(ListModel, ThumbPastTheLastRowIsIgnored) {
  ListModel list = listOf({"0", "1", "2"});
  list.setSelection(1);
  // 3 is the first row past the end, and -2 covers a position below zero.
  for (std::int32_t position : {3, 50, -2}) {
    EXPECT_FALSE(list.scroll(ListScroll::kThumbTrack, position).selectionChanged) << position;
    EXPECT_EQ(list.selection(), 1);
  }
}

// A window shorter than one row still pages by one row.
TEST(ListModel, ShortWindowKeepsOneRowPerPage) {
  ListModel list = listOf({"0", "1", "2"});
  // 5 / 20 gives no whole row, so the page is raised to one; with zero, page down would not move.
  // The top row then equals the selected row.
  list.setPageHeight(5, 20);
  EXPECT_EQ(list.rowsPerPage(), 1);
  list.setSelection(0);
  list.key(ListKey::kPageDown);
  EXPECT_EQ(list.selection(), 1);
  EXPECT_EQ(list.top(), 1);
}

TEST(ListModel, RowsOutsideTheListAreIgnored) {
  ListModel list = listOf({"a"});
  // Neither of these may touch a row or extend the list; the valid row 0 is checked next to show
  // that marking still works.
  list.check(5, true);
  list.check(-1, true);
  list.check(0, true);
  EXPECT_TRUE(list.isChecked(0));
  EXPECT_FALSE(list.isChecked(1));
  EXPECT_EQ(list.clientNumber(7), 0);
  // A row outside the list leaves the selection at -1 rather than moving it to the nearest row.
  list.setSelection(4);
  EXPECT_EQ(list.selection(), -1);
}

TEST(ListModel, ClearForgetsEverything) {
  ListModel list = listOf({"a", "um texto de mais de vinte letras"});
  EXPECT_EQ(list.longestText(), 32u);
  list.moveTo(1);
  list.character('u');
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.selection(), -1);
  EXPECT_EQ(list.top(), 0);
  // An empty list reports 20 and not 0, so this length has a floor.
  EXPECT_EQ(list.longestText(), 20u);
  EXPECT_EQ(list.typeAhead(), "");
}

// Where a row's parts go and how tall it is, for every toolkit that draws it.
TEST(ListLayout, ColumnsAndRowHeight) {
  struct Case {
    bool pictures;
    std::int32_t widest;
    bool marks;
    std::int32_t markWidth;
    ListColumns expected;
  };
  // Each part shown moves the next one right by its width and a gap of 2. For the device classes
  // the picture is at 2, the mark at 2 + 32 + 2 = 36 and the text at 36 + 16 + 2 = 54. A part of
  // width 0 adds no gap either, which is why the last row has mark and text both at 36.
  const Case cases[] = {
      {false, 32, false, 16, {2, 2, 2}},  // a plain list: text at the margin
      {true, 32, true, 16, {2, 36, 54}},  // the device classes
      {true, 0, true, 16, {2, 2, 20}},    // pictures shown, no row has one
      {false, 32, true, 16, {2, 2, 20}},  // check marks alone
      {true, 32, true, 0, {2, 36, 36}},   // no check-mark picture set
  };
  for (const Case& c : cases) {
    const ListColumns got = listColumns(c.pictures, c.widest, c.marks, c.markWidth);
    EXPECT_EQ(got.picture, c.expected.picture);
    EXPECT_EQ(got.checkMark, c.expected.checkMark);
    EXPECT_EQ(got.text, c.expected.text);
  }
  // The height is the tallest part shown plus 2: 32 + 2 = 34, then 16 + 2 = 18 with the pictures
  // hidden, and 13 + 2 = 15 with neither.
  EXPECT_EQ(listRowHeight(13, 16, true, 32), 34);
  EXPECT_EQ(listRowHeight(13, 16, false, 32), 18);  // hidden pictures do not count
  EXPECT_EQ(listRowHeight(13, 0, false, 0), 15);
}

}  // namespace
}  // namespace kx::devsetup
