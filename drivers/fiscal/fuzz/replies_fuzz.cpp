// Any bytes as the reply body of a printer family whose command layer reads
// it as a plain call. The first byte chooses the family:
//   0: Elgin (ecfelgin2), the text between the braces;
//   1: Epson TM FB (ecftmfb), the bytes after the sequence byte.
// Oracles beyond a crash:
// - Elgin: a reply taken as valid states the length it counts; its sequence
//   holds no ';'; every pair it reads is in the body as name=value; a text
//   parameter keeps its limit; dates and times keep their fields' widths.
// - TM FB: a reply taken has its 11-byte header, at most 100 fields, none
//   holding the separator, and below that limit the fields joined with the
//   separator give the body back (a final separator ends the last field).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kx/ecfelgin2/reply.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 2) {
    case 0:
      elgin(rest);
      break;
    default:
      tmfb(kx::ecftmfb::Bytes(data + 1, data + size));
      break;
  }
  return 0;
}
