// Any bytes as the reply body of a printer family whose command layer reads
// it as a plain call. The first byte chooses the family:
//   0: Elgin (ecfelgin2), the text between the braces;
//   1: Epson TM FB (ecftmfb), the bytes after the sequence byte;
//   2: Sweda ST-100 (ecfst100), a command 34 data block read at the offset
//      and width of the next two bytes;
//   3: Bematech MP-2550 (ecfmp2550), packed-BCD amounts and dates, as many
//      bytes as the next byte says;
//   4: IBM/Procomp 375EP (ecf375ep), a value text;
//   5: Daruma FS-345 (ecffs345), digits of an answer at the offset and
//      width of the next two bytes.
// Oracles beyond a crash:
// - Elgin: a reply taken as valid states the length it counts; its sequence
//   holds no ';'; every pair it reads is in the body as name=value; a text
//   parameter keeps its limit; dates and times keep their fields' widths.
// - TM FB: a reply taken has its 11-byte header, at most 100 fields, none
//   holding the separator, and below that limit the fields joined with the
//   separator give the body back (a final separator ends the last field).
// - ST-100: a field is the block's own characters at its place, at most
//   300; trimmed, it has no blank at either end; a number keeps its digits.
// - MP-2550: an amount is read only from BCD, and its digits written back
//   with the same decimals give the same amount; a date's fields are BCD.
// - 375EP: a value keeps at most 15 digits; a text of digits alone is read
//   as the number it writes back to.
// - FS-345: a number of n digits stays below 10^n.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kx/ecf375ep/fields.h"
#include "kx/ecfelgin2/reply.h"
#include "kx/ecffs345/commands.h"
#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfst100/blocks.h"
#include "kx/ecftmfb/frame.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
  }
}

void elgin(std::string_view body) {
  namespace e = kx::ecfelgin2;
  e::Reply reply;
  std::int32_t counted = -1;
  std::int32_t stated = -1;
  if (e::ParseReply(body, &reply, &counted, &stated) != e::ReplyCheck::kValid) return;
  require(counted == stated && counted == static_cast<std::int32_t>(body.rfind(';') + 1),
          "Elgin: a valid reply's length is the one it states");
  require(reply.sequence.find(';') == std::string::npos,
          "Elgin: the sequence ends at the first ';'");
  for (const auto& [name, value] : reply.params) {
    require(name.find('=') == std::string::npos, "Elgin: a name ends at its first '='");
    require(body.find(name + "=" + value) != std::string_view::npos,
            "Elgin: a pair is in the body");
    require(reply.GetTextParam(name, 20).size() <= 20, "Elgin: a text parameter keeps its limit");
    REGDATA date{};
    REGHORA time{};
    reply.GetDateParam(name, &date);
    reply.GetTimeParam(name, &time);
    require(date.day <= 99 && date.month <= 99 && date.year <= 9999, "Elgin: date fields");
    require(time.hour <= 99 && time.minute <= 99 && time.second <= 99, "Elgin: time fields");
    (void)reply.GetMoneyParam(name);
    (void)reply.GetIntParam(name);
  }
}

void tmfb(const kx::ecftmfb::Bytes& body) {
  namespace t = kx::ecftmfb;
  const auto reply = t::ParseReply(body);
  require(reply.has_value() == (body.size() >= t::kReplyHeader), "TM FB: a reply needs its header");
  if (!reply) return;
  require(reply->fields.size() <= t::kReplyFieldsMax, "TM FB: at most 100 fields");
  std::string joined;
  for (std::size_t i = 0; i < reply->fields.size(); ++i) {
    require(reply->fields[i].find(static_cast<char>(t::kFs)) == std::string::npos,
            "TM FB: a field holds no separator");
    if (i > 0) joined += static_cast<char>(t::kFs);
    joined += reply->fields[i];
  }
  if (reply->fields.size() < t::kReplyFieldsMax) {
    const std::string tail(body.begin() + t::kReplyHeader, body.end());
    require(tail == joined || tail == joined + static_cast<char>(t::kFs),
            "TM FB: the fields give the body back");
  }
}

void st100(std::string_view input) {
  namespace s = kx::ecfst100;
  if (input.size() < 2) return;
  const std::size_t offset = static_cast<unsigned char>(input[0]);
  const std::size_t count = static_cast<unsigned char>(input[1]) * 2u;  // up to 510
  const std::string_view block = input.substr(2);
  const std::string text = s::TextAt(block, offset, count);
  const std::string expected =
      offset < block.size() ? std::string(block.substr(offset, std::min<std::size_t>(count, 300)))
                            : std::string();
  require(text == expected, "ST-100: a field is the block's characters at its place");
  const std::string trimmed = s::TrimmedAt(block, offset, count);
  require(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '),
          "ST-100: a trimmed field has no blank at either end");
  require(text.find(trimmed) != std::string::npos, "ST-100: a trimmed field is inside the field");
  if (count <= 9) {
    require(s::NumberAt(block, offset, count) < std::pow(10.0, static_cast<double>(count)),
            "ST-100: a number keeps its digits");
  }
  require(std::isfinite(s::AmountAt(block, offset, count)), "ST-100: an amount is finite");
  (void)s::DateAt(block, offset, count);
  bool daylight = false;
  (void)s::TimeAt(block, offset, count, &daylight);
}

void mp2550(std::string_view input) {
  namespace m = kx::ecfmp2550;
  if (input.empty()) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data()) + 1;
  const std::size_t size = input.size() - 1;
  const std::size_t count = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 10, size);
  const int decimals = static_cast<unsigned char>(input[0]) / 10 % 4;
  const auto value = m::BcdToDouble(bytes, count, decimals);
  const std::string digits = m::BcdDigits(bytes, count);
  require(value.has_value() == (count == 0 || !digits.empty()), "MP-2550: amounts only from BCD");
  require(digits.size() == 2 * count || digits.empty(), "MP-2550: two digits a byte");
  if (value && count > 0 && count <= 7) {
    const std::string back = m::Digits(*value, static_cast<int>(2 * count), decimals);
    require(back == digits, "MP-2550: an amount written back gives its digits");
  }
  if (size >= 3) {
    if (const auto date = m::BcdToDate(bytes)) {
      require(date->day <= 99 && date->month <= 99, "MP-2550: date fields are BCD");
    }
  }
}

void ep375(std::string_view text) {
  const double value = kx::ecf375ep::ParseAmount(text);
  require(std::isfinite(value) && value >= 0 && value < 1e15, "375EP: at most 15 digits");
  const bool digitsOnly =
      !text.empty() && text.size() <= 15 && text.find_first_not_of("0123456789") == text.npos;
  if (digitsOnly) {
    require(kx::ecf375ep::FormatFixed(text.size(), value, 0) == std::string(text),
            "375EP: digits are read as the number they write back to");
  }
}

void fs345(std::string_view input) {
  if (input.size() < 2) return;
  const std::size_t offset = static_cast<unsigned char>(input[0]);
  const std::size_t count = static_cast<unsigned char>(input[1]) % 19;
  std::uint64_t limit = 1;  // 10^count, exact up to 10^18
  for (std::size_t i = 0; i < count; ++i) limit *= 10;
  const kx::ecffs345::Bytes text(input.begin() + 2, input.end());
  require(kx::ecffs345::Digits(text, offset, count) < limit,
          "FS-345: a number of n digits stays below 10^n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      elgin(rest);
      break;
    case 2:
      st100(rest);
      break;
    case 3:
      mp2550(rest);
      break;
    case 4:
      ep375(rest);
      break;
    case 5:
      fs345(rest);
      break;
    default:
      tmfb(kx::ecftmfb::Bytes(data + 1, data + size));
      break;
  }
  return 0;
}
