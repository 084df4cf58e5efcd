/*
 * Builds the parameter text of a command, one pair at a time. Each Add method first turns its
 * value into the protocol's notation and then hands it to append, the one place that checks the
 * room and writes. A refused pair leaves the text as it was but sets broken_, which stays set
 * until clear, even if a shorter pair fits afterwards.
 */
#include "kx/ecfelgin2/params.h"

#include <cstdio>

namespace kx::ecfelgin2 {

namespace {

// Replaces byte for byte, so the length never changes; bytes from 0x80 up pass through, which
// keeps accented characters.
void appendSafe(std::string& value, std::string_view text) {
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"')
      value += '\'';
    else if (code < 0x20 || code == 0x7F)
      value += ' ';
    else
      value += c;
  }
}

std::string quoted(std::string value) {
  // Only the last character can touch the closing quote, so a backslash further in stays.
  if (!value.empty() && value.back() == '\\') value.back() = '/';
  return '"' + value + '"';
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  appendSafe(value, text);
  return quoted(std::move(value));
}

std::string MoneyText(double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%.4f", value);
  std::string text(number);
  const std::size_t point = text.find('.');
  // Infinity and NaN print without a point and are returned as they are.
  if (point == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.')
    text.pop_back();
  else
    text[point] = ',';
  // A tiny negative such as -0.00001 rounds to -0.0000 and is stripped to "-0", which must not go
  // out with its sign.
  if (text == "-0") text = "0";
  return text;
}

bool ParamList::append(std::string_view name, std::string_view value) {
  // Counts the separating blank and the '=' too: " N=1234" adds 7, so a list of 2000 ends exactly
  // at the limit of 2007.
  const std::size_t added = (text_.empty() ? 0 : 1) + name.size() + 1 + value.size();
  if (text_.size() + added > kParamListMax) {
    broken_ = true;
    return false;
  }
  if (!text_.empty()) text_ += ' ';
  text_.append(name);
  text_ += '=';
  text_.append(value);
  return true;
}

bool ParamList::AddTextParam(std::string_view name, std::string_view text) {
  return append(name, QuotedText(text));
}

bool ParamList::AddTextLinesParam(std::string_view name, const std::vector<std::string>& lines) {
  std::string value;
  for (const std::string& line : lines) {
    if (!value.empty()) value += "\r\n";
    appendSafe(value, line);
  }
  return append(name, quoted(std::move(value)));
}

bool ParamList::AddIntParam(std::string_view name, std::int32_t value) {
  return append(name, std::to_string(value));
}

bool ParamList::AddFlagParam(std::string_view name, bool flag) {
  return append(name, flag ? "Y" : "N");
}

bool ParamList::AddMoneyParam(std::string_view name, double value) {
  return append(name, MoneyText(value));
}

bool ParamList::AddDateParam(std::string_view name, const REGDATA& date) {
  char text[32];
  std::snprintf(text, sizeof text, "#%02u/%02u/%04u#", unsigned{date.day}, unsigned{date.month},
                unsigned{date.year});
  return append(name, text);
}

void ParamList::clear() {
  text_.clear();
  broken_ = false;
}

}  // namespace kx::ecfelgin2
