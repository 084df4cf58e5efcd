// The local files of the pharmacy-benefit exchanges: written whole under a
// temporary name and renamed into place, and read only once their writer is
// done with them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::data {

// Writes `bytes` to a new temporary file in `path`'s folder and replaces
// `path` with it, so a reader finds the old file, no file, or the whole new
// one. False (nothing left behind) on failure.
bool writeReplacing(const std::string& path, const std::string& bytes);

// The whole file (at most `maxBytes`), opened denying writers.
bool readWhole(const std::string& path, std::size_t maxBytes, std::string* bytes);

// A private scratch file, created or emptied and written.
bool writeWhole(const std::string& path, const std::string& bytes);

// True when the file exists (or its folder cannot tell: only "not found"
// counts as absent).
bool fileExists(const std::string& path);
// True when the file is gone afterwards (absent or deleted).
bool removeFile(const std::string& path);

enum class ReadResult { kAbsent, kNotYet, kRead, kFailed };

// Watches an answer its writer may still be writing: it is read only when
// it can be opened denying writers (a sharing failure is "not yet") and its
// size was the same on the previous poll.
class AnswerWatch {
 public:
  void reset() { lastSize_ = kNone; }
  ReadResult poll(const std::string& path, std::string* bytes);

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t lastSize_ = kNone;
};

// The answer's lines (CR LF or LF), each cut at `maxLine` characters: a long
// line stays one line. At most `maxLines` lines.
std::vector<std::string> splitLines(const std::string& bytes, std::size_t maxLine,
                                    std::size_t maxLines);

}  // namespace kx::data
