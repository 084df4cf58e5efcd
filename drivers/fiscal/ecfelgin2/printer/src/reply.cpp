/*
 * Takes a reply body apart and converts its parameters on demand. ParseReply checks the framing
 * first and fills the Reply only when the stated length agrees, with SplitParams cutting the list
 * into raw pairs. The getters all look a pair up through FindParam and convert the stored text at
 * each call, so quotes, '#' marks and thousands points are still present in params. A missing
 * parameter gives an empty text, zero or false.
 */
#include "kx/ecfelgin2/reply.h"

#include <cstdlib>

namespace kx::ecfelgin2 {
namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::int64_t number(std::string_view text) {
  // Reads the leading number and stops at the first other character; text without one gives 0.
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// The view points into the stored value, so it must not outlive the reply's params.
std::string_view skipHash(const std::string& value) {
  std::string_view v(value);
  if (!v.empty() && v.front() == '#') v.remove_prefix(1);
  return v;
}

std::uint32_t digits(std::string_view text, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count && i < text.size(); ++i) {
    // Stops at the first character that is not a digit, so a short or empty field gives what was
    // read so far, or 0.
    if (text[i] < '0' || text[i] > '9') return value;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return value;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SplitParams(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string current;
  bool quoted = false;
  const auto finish = [&] {
    if (current.empty()) return;
    const std::size_t eq = current.find('=');
    // A piece without '=' is dropped. The first '=' splits, so later ones stay in the value.
    if (eq != std::string::npos) pairs.emplace_back(current.substr(0, eq), current.substr(eq + 1));
    current.clear();
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    // The quote itself is kept in the pair; this only decides whether blanks separate.
    if (c == '"' && (i == 0 || list[i - 1] != '\\')) quoted = !quoted;
    if (c == ' ' && !quoted) {
      finish();
      continue;
    }
    current += c;
  }
  // The last pair has no blank after it to end it.
  finish();
  return pairs;
}

ReplyCheck ParseReply(std::string_view body, Reply* reply, std::int32_t* counted,
                      std::int32_t* stated) {
  const std::size_t first = body.find(';');
  if (first == std::string_view::npos) return ReplyCheck::kNoFields;
  const std::size_t second = body.find(';', first + 1);
  const std::size_t last = body.rfind(';');
  // Three separators are needed, even around an empty list. In "5;0;A=1;8" they stand at 1, 3 and
  // 7, so the count is 8, the stated length agrees and the list is "A=1".
  if (second == std::string_view::npos || last == second) return ReplyCheck::kNoFields;
  const std::string_view length = body.substr(last + 1);
  const auto count = static_cast<std::int32_t>(last + 1);
  if (counted != nullptr) *counted = count;
  // Nine digits at most keep the value within 32 bits. Anything else becomes -1, which can never
  // equal the count.
  const std::int64_t m = allDigits(length) && length.size() <= 9 ? number(length) : -1;
  if (stated != nullptr) *stated = static_cast<std::int32_t>(m);
  // Both lengths are handed out before this return so that the caller can trace a mismatch; the
  // reply is still untouched.
  if (m != count) return ReplyCheck::kBadLength;
  reply->sequence = std::string(body.substr(0, first));
  reply->code = static_cast<std::int32_t>(number(body.substr(first + 1, second - first - 1)));
  reply->params = SplitParams(body.substr(second + 1, last - second - 1));
  return ReplyCheck::kValid;
}

// The printer's own lookup: in each pair in turn, the first place the name
// occurs must be followed by '=', so a name also matches the end of a longer
// one (Valor finds SubValor=) but not its start (ValorMoeda=). A name that
// shows only inside a value is not a parameter.
const std::string* Reply::FindParam(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& [n, v] : params) {
    const std::size_t at = n.find(name);
    if (at != std::string::npos && at + name.size() == n.size()) return &v;
  }
  return nullptr;
}

std::string Reply::GetTextParam(std::string_view name, std::size_t max) const {
  const std::string* value = FindParam(name);
  if (value == nullptr) return {};
  std::string_view v(*value);
  if (!v.empty() && v.front() == '"') v.remove_prefix(1);
  // Tested for empty again, because a value of one lone quote has just lost its only character.
  if (!v.empty() && v.back() == '"') v.remove_suffix(1);
  return std::string(v.substr(0, max));
}

std::string Reply::GetNumberParam(std::string_view name) const {
  const std::string* value = FindParam(name);
  if (value == nullptr) return {};
  std::string text;
  for (char c : *value) {
    // Drops the thousands points: "1.234,50" becomes "1234,50", which GetMoneyParam reads as
    // 1234.5 and GetIntParam, stopping at the comma, as 1234.
    if (c != '.') text += c;
  }
  return text;
}

std::int64_t Reply::GetIntParam(std::string_view name) const {
  return number(GetNumberParam(name));
}

double Reply::GetMoneyParam(std::string_view name) const {
  std::string text = GetNumberParam(name);
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

bool Reply::GetFlagParam(std::string_view name) const {
  const std::string* value = FindParam(name);
  if (value == nullptr || value->empty()) return false;
  const char c = (*value)[0];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

bool Reply::GetDateParam(std::string_view name, REGDATA* date) const {
  *date = REGDATA{};
  const std::string* value = FindParam(name);
  if (value == nullptr) return false;
  const std::string_view v = skipHash(*value);
  // Fields are taken by position, whatever the separators are: "07/12/2026" has the day at 0, the
  // month at 3 and the year at 6.
  date->day = static_cast<std::uint8_t>(digits(v, 0, 2));
  date->month = static_cast<std::uint8_t>(digits(v, 3, 2));
  date->year = static_cast<std::uint16_t>(digits(v, 6, 4));
  return true;
}

bool Reply::GetTimeParam(std::string_view name, REGHORA* time) const {
  *time = REGHORA{};
  const std::string* value = FindParam(name);
  if (value == nullptr) return false;
  const std::string_view v = skipHash(*value);
  // Same positions as a date, but with two digits at 6: "14:05:09" gives 14, 5 and 9.
  time->hour = static_cast<std::uint8_t>(digits(v, 0, 2));
  time->minute = static_cast<std::uint8_t>(digits(v, 3, 2));
  time->second = static_cast<std::uint8_t>(digits(v, 6, 2));
  return true;
}

}  // namespace kx::ecfelgin2
