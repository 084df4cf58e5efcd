// A reply frame's body (the text between the braces): sequence, result code,
// parameter list and length, and the readers of its parameters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/kxaux/dates.h"

namespace kx::ecfelgin2 {

struct Reply {
  std::string sequence;
  std::int32_t code = 0;
  // The name=value pairs in their order; values as sent (quotes kept).
  std::vector<std::pair<std::string, std::string>> params;

  // The value of the first pair whose name first holds `name` at its end,
  // or null.
  const std::string* FindParam(std::string_view name) const;
  // Without one leading and one trailing double quote, at most `max` characters.
  std::string GetTextParam(std::string_view name, std::size_t max = 255) const;
  // The value with every '.' removed.
  std::string GetNumberParam(std::string_view name) const;
  std::int64_t GetIntParam(std::string_view name) const;
  double GetMoneyParam(std::string_view name) const;
  bool GetFlagParam(std::string_view name) const;
  bool GetDateParam(std::string_view name, REGDATA* date) const;
  bool GetTimeParam(std::string_view name, REGHORA* time) const;
};

enum class ReplyCheck { kValid, kNoFields, kBadLength };

// Sequence and code are taken from the front and the length from the back,
// so a ';' inside a value never moves them. The length counts the characters
// up to and including the last ';'.
ReplyCheck ParseReply(std::string_view body, Reply* reply, std::int32_t* counted = nullptr,
                      std::int32_t* stated = nullptr);

// The name=value texts of a list: blanks outside quotes end a pair; a quote
// after a backslash does not open or close one.
std::vector<std::pair<std::string, std::string>> SplitParams(std::string_view list);

}  // namespace kx::ecfelgin2
