/*
 * Turns the bytes of a scrambled log into text lines. readLog loads the whole file and hands it to
 * decodeLog, which walks it record by record: a 0xFF start byte, two more header bytes, a body,
 * then an end byte 0x01. The first bad record stops the walk, and the lines decoded before it are
 * returned together with the error.
 */
#include "kx/testing/log_reader.h"

#include <cstdint>
#include <optional>

#include "kx/platform/file.h"
#include "scrambled_record.h"

namespace kx::testing {
namespace {

std::string where(std::size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

LogContents decodeLog(std::string_view bytes) {
  LogContents result;
  std::size_t start = 0;
  while (start < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[start]) != 0xFF) {
      result.error = "no record starts" + where(start);
      return result;
    }
    // Tells a truncated header from a missing end byte; the search from start + 3 would find
    // nothing in both cases.
    if (bytes.size() - start < 3) {
      result.error = "record header cut short" + where(start);
      return result;
    }
    // The body never holds its end byte as it is, nor do the key and check.
    const std::size_t end = bytes.find('\x01', start + 3);
    if (end == std::string_view::npos) {
      result.error = "record without its end byte" + where(start);
      return result;
    }
    std::string error;
    std::optional<std::string> line =
        detail::unscrambledRecord(bytes.substr(start, end - start), &error);
    if (!line) {
      result.error = error + " (record" + where(start) + ")";
      return result;
    }
    result.lines.push_back(std::move(*line));
    // Steps over the end byte, so a log that stops right after a whole record ends the loop
    // without an error.
    start = end + 1;
  }
  return result;
}

LogContents readLog(const std::string& path) {
  namespace pf = kx::platform;
  LogContents result;
  // Sharing for writing lets a log be read while its writer still has it open.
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
