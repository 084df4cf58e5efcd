// What kxListBox knows apart from drawing: its rows, the selection, the top
// row, the rows per page and the type-ahead text, and how keys, characters,
// clicks and the scroll bar move the selection. No toolkit here, so the
// list's behaviour is tested without a display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::devsetup {

struct ListRow {
  std::string text;  // Windows-1252
  std::int32_t clientNumber = 0;
  bool checked = false;
};

// What a move asks the control to do.
struct ListChange {
  bool selectionChanged = false;  // redraw and send the selection event
  bool topChanged = false;        // redraw everything
  std::int32_t oldSelection = -1;
  bool handled = true;  // false: the key, character or scroll is passed on
};

// Where a row's parts are drawn, from the left edge: the picture (when
// pictures are shown and a row has one), the check mark, then the text,
// which starts kTextIndent pixels into its column.
struct ListColumns {
  static constexpr std::int32_t kMargin = 2;
  static constexpr std::int32_t kTextIndent = 4;
  std::int32_t picture = kMargin;
  std::int32_t checkMark = kMargin;
  std::int32_t text = kMargin;
};
ListColumns listColumns(bool showPictures, std::int32_t widestPicture, bool showCheckMarks,
                        std::int32_t checkMarkWidth);

// A row's height: the tallest of the font, the check mark and (when shown)
// the row pictures, plus 2.
std::int32_t listRowHeight(std::int32_t charHeight, std::int32_t checkMarkHeight, bool showPictures,
                           std::int32_t tallestPicture);

enum class ListKey { kTab, kShiftTab, kPageUp, kPageDown, kHome, kEnd, kUp, kDown, kOther };

enum class ListScroll { kTop, kBottom, kLineUp, kLineDown, kPageUp, kPageDown, kThumbTrack };

class ListModel {
 public:
  static constexpr std::size_t kMinLongestText = 20;

  // Adds a row at the end; returns its index.
  std::int32_t append(std::string text, std::int32_t clientNumber);
  void clear();

  std::int32_t count() const { return static_cast<std::int32_t>(rows_.size()); }
  bool contains(std::int32_t row) const { return row >= 0 && row < count(); }
  const ListRow& row(std::int32_t index) const { return rows_[static_cast<std::size_t>(index)]; }

  // Rows outside the list are ignored (check) or answer 0.
  void check(std::int32_t row, bool checked);
  bool isChecked(std::int32_t row) const { return contains(row) && rows_[row].checked; }
  std::int32_t clientNumber(std::int32_t row) const {
    return contains(row) ? rows_[row].clientNumber : 0;
  }

  // -1 or a row inside the list; no event.
  void setSelection(std::int32_t row);
  std::int32_t selection() const { return selection_; }
  std::int32_t top() const { return top_; }
  std::size_t longestText() const { return longestText_; }
  const std::string& typeAhead() const { return typeAhead_; }

  // From the client height and the row height; at least one row, so a
  // window shorter than a row still pages and scrolls.
  void setPageHeight(std::int32_t clientHeight, std::int32_t rowHeight);
  std::int32_t rowsPerPage() const { return rowsPerPage_; }

  ListChange moveBy(std::int32_t delta);
  ListChange moveTo(std::int32_t row);

  ListChange key(ListKey key);
  ListChange character(std::uint32_t code);
  // A press at `y` pixels into the client area.
  ListChange click(std::int32_t y, std::int32_t rowHeight);
  ListChange scroll(ListScroll kind, std::int32_t thumbPosition = 0);

 private:
  ListChange select(std::int32_t row);

  std::vector<ListRow> rows_;
  std::int32_t selection_ = -1;
  std::int32_t top_ = 0;
  std::int32_t rowsPerPage_ = 1;
  std::size_t longestText_ = kMinLongestText;
  std::string typeAhead_;
};

}  // namespace kx::devsetup
