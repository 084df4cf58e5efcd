#include "kx/testing/log_reader.h"

#include <cstdint>
#include <optional>

#include "kx/platform/file.h"

namespace kx::testing {
namespace {

// Bytes a record's body never carries as they are.
bool reserved(std::uint8_t b) {
  return b == 0x00 || b == 0x01 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B || b == 0xFE ||
         b == 0xFF;
}

struct Cursor {
  std::string_view bytes;
  std::size_t at = 0;
  bool done() const { return at >= bytes.size(); }
  std::uint8_t take() { return static_cast<std::uint8_t>(bytes[at++]); }
};

std::string where(std::size_t offset) { return " at byte " + std::to_string(offset); }

// Body bytes up to the end byte, with the escapes undone.
std::optional<std::string> unescapedBody(Cursor& in, std::string* error) {
  std::string out;
  while (!in.done()) {
    const std::size_t offset = in.at;
    const std::uint8_t b = in.take();
    if (b == 0x01) return out;
    if (b == 0x1B) {
      if (in.done()) break;
      const auto value = static_cast<std::uint8_t>(in.take() - 0x40);
      if (!reserved(value)) {
        *error = "escape of a byte that needs none" + where(offset);
        return std::nullopt;
      }
      out.push_back(static_cast<char>(value));
    } else if (reserved(b)) {
      *error = "unescaped reserved byte" + where(offset);
      return std::nullopt;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  *error = "record without its end byte";
  return std::nullopt;
}

std::string unscrambled(const std::string& body, std::uint8_t key, std::uint8_t check) {
  std::string out(body.size(), '\0');
  std::uint8_t v = 0xA5;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto s = static_cast<std::uint8_t>(body[i]);
    out[i] = static_cast<char>(static_cast<std::uint8_t>(s - key - check) ^ v);
    v = static_cast<std::uint8_t>(v * 5 + 0x3D);
  }
  return out;
}

std::optional<std::string> expanded(const std::string& packed, std::string* error) {
  std::string out;
  std::size_t i = 0;
  while (i < packed.size()) {
    const auto code = static_cast<std::uint8_t>(packed[i]);
    const std::size_t codeLength = code == 0x1D ? 2 : code == 0x1E ? 3 : 1;
    if (codeLength == 1) {
      out.push_back(packed[i++]);
      continue;
    }
    if (packed.size() - i < codeLength) {
      *error = "run code cut short";
      return std::nullopt;
    }
    const auto count = static_cast<std::uint8_t>(packed[i + 1]);
    if (count == 0) {
      *error = "empty run";
      return std::nullopt;
    }
    out.append(count, code == 0x1D ? '0' : packed[i + 2]);
    i += codeLength;
  }
  return out;
}

}  // namespace

LogContents decodeLog(std::string_view bytes) {
  LogContents result;
  Cursor in{bytes};
  while (!in.done()) {
    const std::size_t start = in.at;
    if (in.take() != 0xFF) {
      result.error = "no record starts" + where(start);
      return result;
    }
    if (in.bytes.size() - in.at < 2) {
      result.error = "record header cut short" + where(start);
      return result;
    }
    const std::uint8_t key = in.take();
    const std::uint8_t check = in.take();
    if (key < 0x20 || check < 0x20 || check > 0x7E) {
      result.error = "key or check byte out of range" + where(start);
      return result;
    }
    std::string error;
    const std::optional<std::string> body = unescapedBody(in, &error);
    std::optional<std::string> line;
    if (body) line = expanded(unscrambled(*body, key, check), &error);
    if (!line) {
      result.error = error + " (record" + where(start) + ")";
      return result;
    }
    std::uint8_t x = 0;
    for (char c : *line) x ^= static_cast<std::uint8_t>(c);
    if (0x20 + x % 0x5F != check) {
      result.error = "check byte does not match the line" + where(start);
      return result;
    }
    result.lines.push_back(std::move(*line));
  }
  return result;
}

LogContents readLog(const std::string& path) {
  namespace pf = kx::platform;
  LogContents result;
  const pf::FileHandle file =
      pf::openFile(path.c_str(), pf::kAccessRead, pf::kShareRead | pf::kShareWrite,
                   pf::Disposition::kOpenExisting);
  if (file == pf::kInvalidFile) {
    result.error = "cannot open " + path;
    return result;
  }
  std::string bytes;
  char chunk[4096];
  std::uint32_t got = 0;
  while (pf::readFile(file, chunk, sizeof(chunk), &got) && got > 0) bytes.append(chunk, got);
  pf::closeFile(file);
  return decodeLog(bytes);
}

}  // namespace kx::testing
