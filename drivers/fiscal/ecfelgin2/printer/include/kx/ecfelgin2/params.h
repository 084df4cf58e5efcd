// The parameter list of a request: name=value pairs separated by one blank,
// as the printer's named-command protocol carries them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kx/kxaux/dates.h"

namespace kx::ecfelgin2 {

// The printer's list holds at most this many characters.
inline constexpr std::size_t kParamListMax = 2007;

class ParamList {
 public:
  // Each writer appends one pair; false when it would not fit whole. A pair
  // that does not fit marks the list broken, so the command it belongs to
  // is never sent without it.
  bool AddTextParam(std::string_view name, std::string_view text);
  // Lines of text as one quoted value, joined by CR LF: the line breaks are
  // the driver's, each line is made safe as AddTextParam makes a text.
  bool AddTextLinesParam(std::string_view name, const std::vector<std::string>& lines);
  bool AddIntParam(std::string_view name, std::int32_t value);
  bool AddFlagParam(std::string_view name, bool flag);
  bool AddMoneyParam(std::string_view name, double value);
  bool AddDateParam(std::string_view name, const REGDATA& date);

  void clear();
  const std::string& text() const { return text_; }
  bool broken() const { return broken_; }

 private:
  bool append(std::string_view name, std::string_view value);

  std::string text_;
  bool broken_ = false;
};

// A host's text as a quoted value: a double quote would end the value early
// and let the rest pass for more parameters, a backslash at its end would
// escape the closing quote, and control bytes break the frame, so all of
// them become harmless characters.
std::string QuotedText(std::string_view text);

// 12.5 -> "12,5", 3.0 -> "3", -0.25 -> "-0,25" (4 decimals at most).
std::string MoneyText(double value);

}  // namespace kx::ecfelgin2
