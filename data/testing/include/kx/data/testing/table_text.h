// Writes fixed-record text tables for tests: a header line (tag, key length,
// record count, date, time) and one line per record, with CRLF or LF line
// ends, padded to a record length.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::data::testing {

// One record line built field by field at fixed positions.
class Line {
 public:
  explicit Line(int length, char fill = ' ') : text_(static_cast<std::size_t>(length), fill) {}
  // Puts `text` at `position` (cut at the line's end).
  Line& put(int position, std::string_view text);
  // A number right-aligned in `width` characters filled with '0'.
  Line& number(int position, int width, long long value);
  const std::string& text() const { return text_; }
  operator std::string() const { return text_; }

 private:
  std::string text_;
};

// `value` right-aligned in `width` characters filled with '0' (cut on the left).
std::string zeros(long long value, int width);
// `text` left-aligned in `width` characters filled with blanks.
std::string padded(std::string_view text, int width);

struct TableText {
  TableText(std::string tag_, int keyLength_, std::vector<std::string> records_ = {})
      : tag(std::move(tag_)), keyLength(keyLength_), records(std::move(records_)) {}
  TableText& withLineEnd(std::string end) {
    lineEnd = std::move(end);
    return *this;
  }
  TableText& withCount(long count) {
    headerCount = count;
    return *this;
  }

  std::string tag;
  int keyLength = 7;
  std::vector<std::string> records;
  // The count written in the header; the number of records when unset.
  std::optional<long> headerCount;
  std::string date = "20261217";
  std::string time = "100000";
  std::string lineEnd = "\r\n";
  // Characters written after the 30 header characters, before the line end.
  std::string headerTail;

  // The whole file.
  std::string text() const;
};

}  // namespace kx::data::testing
