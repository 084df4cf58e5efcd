#include "kx/ecftmfb/frame.h"

#include <cstdio>

namespace kx::ecftmfb {
namespace {

class RequestWriter {
 public:
  void plain(std::uint8_t byte) {
    frame_.push_back(byte);
    sum_ = static_cast<std::uint16_t>(sum_ + byte);
  }
  void stuffed(std::uint8_t byte) {
    if (Stuffed(byte)) plain(kEsc);
    plain(byte);
  }
  void word(std::uint16_t value) {
    stuffed(static_cast<std::uint8_t>(value >> 8));
    stuffed(static_cast<std::uint8_t>(value & 0xFF));
  }
  Bytes finish() {
    frame_.push_back(kEtx);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(sum_));
    for (int i = 0; i < 4; ++i) frame_.push_back(static_cast<std::uint8_t>(digits[i]));
    return std::move(frame_);
  }
  Bytes frame_{kStx};

 private:
  std::uint16_t sum_ = kCheckSeed;
};

std::uint16_t wordAt(const Bytes& body, std::size_t at) {
  return static_cast<std::uint16_t>((body[at] << 8) | body[at + 1]);
}

}  // namespace

bool Stuffed(std::uint8_t byte) {
  switch (byte) {
    case 0x02:
    case 0x03:
    case 0x1A:
    case 0x1B:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return true;
    default:
      return false;
  }
}

std::uint8_t NextSequence(std::uint8_t sequence) {
  return sequence >= 0xFF ? kFirstSequence : static_cast<std::uint8_t>(sequence + 1);
}

void FieldList::add(std::string_view field) {
  std::string clean(field);
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  const std::size_t separator = count_ > 0 ? 1 : 0;
  if (text_.size() + separator + clean.size() >= kFieldListMax) clean.clear();
  if (text_.size() + separator >= kFieldListMax) return;
  if (separator != 0) text_.push_back(static_cast<char>(kFs));
  text_ += clean;
  ++count_;
}

Bytes BuildRequest(std::uint8_t sequence, std::uint16_t command, std::uint16_t extension,
                   std::string_view fields) {
  RequestWriter w;
  w.plain(sequence);
  w.word(command);
  w.plain(kFs);
  w.word(extension);
  if (!fields.empty()) {
    w.plain(kFs);
    for (const char c : fields) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b == kFs) {
        w.plain(b);
      } else {
        w.stuffed(b);
      }
    }
  }
  return w.finish();
}

std::optional<Reply> ParseReply(const Bytes& body) {
  if (body.size() < kReplyHeader) return std::nullopt;
  Reply reply;
  reply.printerStatus = wordAt(body, 0);
  reply.fiscalStatus = wordAt(body, 3);
  reply.returnCode = wordAt(body, 7);
  std::string field;
  bool pending = body.size() > kReplyHeader;
  for (std::size_t i = kReplyHeader; i < body.size(); ++i) {
    if (body[i] == kFs) {
      if (reply.fields.size() < kReplyFieldsMax) reply.fields.push_back(field);
      field.clear();
      pending = i + 1 < body.size();
    } else {
      field.push_back(static_cast<char>(body[i]));
    }
  }
  if (pending && reply.fields.size() < kReplyFieldsMax) reply.fields.push_back(field);
  return reply;
}

}  // namespace kx::ecftmfb
