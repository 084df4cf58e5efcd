/*
 * Keeps a list box's rows, selection, first visible row and type-ahead text, and draws nothing.
 * Keys, typed characters, clicks and scroll-bar actions are turned into a target row, which moveBy
 * clamps to the list and moveTo passes on as it is. Both end in select, which moves the selection,
 * scrolls top_ just far enough to show it and reports both in a ListChange. Rows count from 0, and
 * a selection of -1 means none. Paging and scrolling rely on the rowsPerPage_ that setPageHeight
 * works out. The two free functions at the end compute column positions and row height from sizes
 * alone.
 */
#include "kx/devsetup/list_model.h"

#include <algorithm>

namespace kx::devsetup {
namespace {

// Upper case as the list compares type-ahead text: ASCII and the accented
// letters of Windows-1252.
char upper(char c) {
  // Plain char may be signed; without the cast an accented letter would be negative and miss both
  // ranges.
  const auto u = static_cast<unsigned char>(c);
  // 0xF7 is the division sign, not a letter. 0xFF is left out because its capital does not lie
  // 0x20 below it. Example: 0xE3 becomes 0xC3.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
    return static_cast<char>(u - 0x20);
  }
  return c;
}

}  // namespace

// Returns the new row's index. The text is measured before it is moved into the row, and
// longestText_ only grows until clear resets it.
std::int32_t ListModel::append(std::string text, std::int32_t clientNumber) {
  longestText_ = std::max(longestText_, text.size());
  rows_.push_back(ListRow{std::move(text), clientNumber, false});
  return count() - 1;
}

// rowsPerPage_ is kept, since it depends on the window and not on the rows.
void ListModel::clear() {
  rows_.clear();
  selection_ = -1;
  top_ = 0;
  longestText_ = kMinLongestText;
  typeAhead_.clear();
}

void ListModel::check(std::int32_t row, bool checked) {
  if (contains(row)) rows_[row].checked = checked;
}

// Unlike select, this neither scrolls nor reports a change. -1 removes the selection; another row
// outside the list is ignored.
void ListModel::setSelection(std::int32_t row) {
  if (row == -1 || contains(row)) selection_ = row;
}

// Counts whole rows only: a height of 100 with rows of 16 gives 6. The minimum of 1 keeps paging
// moving and keeps select from placing top_ one past the chosen row.
void ListModel::setPageHeight(std::int32_t clientHeight, std::int32_t rowHeight) {
  rowsPerPage_ = rowHeight > 0 ? std::max(1, clientHeight / rowHeight) : 1;
}

// With nothing selected the step counts from row 0, so in a list of several rows Down picks row 1.
// The sum is made in 64 bits so that a large delta is clamped instead of overflowing.
ListChange ListModel::moveBy(std::int32_t delta) {
  if (rows_.empty()) return {};
  const std::int64_t from = selection_ < 0 ? 0 : selection_;
  const auto target = std::clamp<std::int64_t>(from + delta, 0, count() - 1);
  return select(static_cast<std::int32_t>(target));
}

ListChange ListModel::moveTo(std::int32_t row) {
  if (rows_.empty()) return {};
  return select(row);
}

// Scrolls by the least amount that shows the row. With top_ 0 and 5 rows per page, row 7 makes
// top_ 3, so rows 3 to 7 show. oldSelection is filled in even when nothing changes.
ListChange ListModel::select(std::int32_t row) {
  ListChange change;
  change.oldSelection = selection_;
  // A row outside the list (a thumb dragged past the end) selects nothing.
  if (!contains(row) || row == selection_) return change;
  selection_ = row;
  change.selectionChanged = true;
  std::int32_t newTop = top_;
  if (row < top_) {
    newTop = row;
  } else if (row > top_ + rowsPerPage_ - 1) {
    newTop = row - rowsPerPage_ + 1;
  }
  // Compared before top_ is overwritten, or the change would go unreported.
  change.topChanged = newTop != top_;
  top_ = newTop;
  return change;
}

// Each recognised key, Tab included, ends the type-ahead search. Any other key returns early and
// leaves the typed text as it is.
ListChange ListModel::key(ListKey pressed) {
  ListChange change;
  switch (pressed) {
    case ListKey::kTab:
    case ListKey::kShiftTab:
      break;  // the control moves the focus
    case ListKey::kPageUp:
      change = moveBy(-rowsPerPage_);
      break;
    case ListKey::kPageDown:
      change = moveBy(rowsPerPage_);
      break;
    case ListKey::kHome:
      change = moveTo(0);
      break;
    case ListKey::kEnd:
      change = moveTo(count() - 1);
      break;
    case ListKey::kUp:
      change = moveBy(-1);
      break;
    case ListKey::kDown:
      change = moveBy(1);
      break;
    case ListKey::kOther:
      change.handled = false;
      return change;
  }
  typeAhead_.clear();
  change.handled = true;
  return change;
}

// Adds the character to the typed text and selects a row that begins with it. With the rows
// "Balcao" and "Barras", typing B picks the first, A stays there, and R moves to the second.
ListChange ListModel::character(std::uint32_t code) {
  if (code < 32 || code > 127) {
    ListChange passed;
    passed.handled = false;
    return passed;
  }
  typeAhead_ += static_cast<char>(code);
  std::transform(typeAhead_.begin(), typeAhead_.end(), typeAhead_.begin(), upper);
  // A first letter searches from the top. Longer text starts at the selected row itself, so that
  // row stays chosen while it still matches.
  const std::int32_t start = typeAhead_.size() == 1 || selection_ < 0 ? 0 : selection_;
  for (std::int32_t i = start; i < count(); ++i) {
    const std::string& text = rows_[i].text;
    // A shorter row cannot match, and skipping it keeps text[k] within the string.
    if (text.size() < typeAhead_.size()) continue;
    bool matches = true;
    for (std::size_t k = 0; k < typeAhead_.size() && matches; ++k) {
      matches = upper(text[k]) == typeAhead_[k];
    }
    if (matches) return moveTo(i);
  }
  // Without a match the whole text is dropped, so the next letter starts a new search.
  typeAhead_.clear();
  return {};
}

// With top_ 3 and rows of 16, y 50 is 3 rows down and picks row 6. A click below the last row
// changes nothing.
ListChange ListModel::click(std::int32_t y, std::int32_t rowHeight) {
  if (rowHeight <= 0 || y < 0) return {};
  const std::int64_t row = std::int64_t{y} / rowHeight + top_;
  if (row >= count()) return {};
  return moveTo(static_cast<std::int32_t>(row));
}

// Scrolling moves the selection, and the view follows it. The thumb position is taken as a row
// number; one outside the list is turned away in select.
ListChange ListModel::scroll(ListScroll kind, std::int32_t thumbPosition) {
  ListChange change;
  switch (kind) {
    case ListScroll::kTop:
      change = moveTo(0);
      break;
    case ListScroll::kBottom:
      change = moveTo(count() - 1);
      break;
    case ListScroll::kLineUp:
      change = moveBy(-1);
      break;
    case ListScroll::kLineDown:
      change = moveBy(1);
      break;
    case ListScroll::kPageUp:
      change = moveBy(-rowsPerPage_);
      break;
    case ListScroll::kPageDown:
      change = moveBy(rowsPerPage_);
      break;
    case ListScroll::kThumbTrack:
      change = moveTo(thumbPosition);
      break;
  }
  typeAhead_.clear();
  return change;
}

// Each column shown pushes the next one right by its width and a margin. A hidden column takes no
// room, so without check marks the text starts where they would have been.
ListColumns listColumns(bool showPictures, std::int32_t widestPicture, bool showCheckMarks,
                        std::int32_t checkMarkWidth) {
  ListColumns columns;
  if (showPictures && widestPicture > 0) {
    columns.checkMark = columns.picture + widestPicture + ListColumns::kMargin;
  }
  columns.text = columns.checkMark;
  if (showCheckMarks && checkMarkWidth > 0) {
    columns.text = columns.checkMark + checkMarkWidth + ListColumns::kMargin;
  }
  return columns;
}

// The tallest item sets the height, plus 2. Characters of 16, check marks of 13 and pictures of 32
// give 34, or 18 with the pictures hidden.
std::int32_t listRowHeight(std::int32_t charHeight, std::int32_t checkMarkHeight, bool showPictures,
                           std::int32_t tallestPicture) {
  std::int32_t height = std::max(charHeight, checkMarkHeight);
  if (showPictures) height = std::max(height, tallestPicture);
  return height + 2;
}

}  // namespace kx::devsetup
