/*
 * Moves request and answer bytes through local files that another program also opens. A request is
 * written under a temporary name and swapped into place, while an answer is polled until its size
 * holds still and is then cut into lines. AnswerWatch carries the last seen size from one poll to
 * the next; the other functions keep no state between calls.
 */
#include "exchange_files.h"

#include <algorithm>

#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::data {
namespace {

namespace kp = kx::platform;

// Answers are small; anything beyond this is not an answer of these services.
constexpr std::uint64_t kMaxAnswerBytes = 1u << 20;

// The temporary file goes beside its target, so the final replace stays within one folder.
// "c:\rec\x.txt" gives "c:\rec", and a bare "x.txt" gives ".".
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Owns one handle and closes it on each way out of a scope. Copying is barred because two owners
// would close the same handle twice.
class File {
 public:
  explicit File(kp::FileHandle h) : h_(h) {}
  ~File() {
    if (h_ != kp::kInvalidFile) kp::closeFile(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool valid() const { return h_ != kp::kInvalidFile; }
  kp::FileHandle get() const { return h_; }
  // Lets a writer see a failed close, which the destructor would swallow. The handle is forgotten
  // either way, so the destructor does not close it again.
  bool close() {
    const bool ok = kp::closeFile(h_);
    h_ = kp::kInvalidFile;
    return ok;
  }

 private:
  kp::FileHandle h_;
};

}  // namespace

bool writeReplacing(const std::string& path, const std::string& bytes) {
  std::string temporary;
  if (!kp::tempFileName(folderOf(path).c_str(), "kxc", &temporary)) return false;
  bool ok = false;
  {
    // The inner block ends the file's life before the replace or the delete below, which both need
    // the handle closed.
    File file(kp::openFile(temporary.c_str(), kp::kAccessWrite, kp::kShareNone,
                           kp::Disposition::kCreateAlways));
    std::uint32_t done = 0;
    // A short write counts as a failure, and the close comes last so that its result decides too.
    ok = file.valid() &&
         kp::writeFile(file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done) &&
         done == bytes.size() && file.close();
  }
  ok = ok && kp::replaceFile(temporary.c_str(), path.c_str());
  if (!ok) kp::deleteFile(temporary.c_str());
  return ok;
}

// A file longer than `maxBytes` is not refused: its first `maxBytes` bytes are returned, with
// true.
bool readWhole(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  File file(
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting));
  std::uint64_t size = 0;
  if (!file.valid() || !kp::fileSize(file.get(), &size)) return false;
  bytes->assign(static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes)), '\0');
  std::uint32_t done = 0;
  return kp::readFile(file.get(), bytes->data(), static_cast<std::uint32_t>(bytes->size()),
                      &done) &&
         done == bytes->size();
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  // Written in place and shared with readers and writers, so another program could see it half
  // done; writeReplacing is the one for files that are handed over.
  File file(kp::openFile(path.c_str(), kp::kAccessWrite, kp::kShareRead | kp::kShareWrite,
                         kp::Disposition::kCreateAlways));
  std::uint32_t done = 0;
  return file.valid() &&
         kp::writeFile(file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done) &&
         done == bytes.size() && file.close();
}

bool fileExists(const std::string& path) {
  if (kp::fileAttributes(path.c_str()) != kp::kInvalidAttributes) return true;
  const std::uint32_t error = kp::lastError();
  // Any other error, such as a denied access, leaves the file counted as present.
  return error != kp::kErrFileNotFound && error != kp::kErrPathNotFound;
}

bool removeFile(const std::string& path) {
  if (kp::deleteFile(path.c_str())) return true;
  const std::uint32_t error = kp::lastError();
  return error == kp::kErrFileNotFound || error == kp::kErrPathNotFound;
}

ReadResult AnswerWatch::poll(const std::string& path, std::string* bytes) {
  File file(kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead | kp::kShareDelete,
                         kp::Disposition::kOpenExisting));
  if (!file.valid()) {
    const std::uint32_t error = kp::lastError();
    if (error == kp::kErrFileNotFound || error == kp::kErrPathNotFound) {
      // The next file to appear must start afresh: a size left from an earlier answer could match
      // it on its first poll.
      reset();
      return ReadResult::kAbsent;
    }
    // Its writer still has it open.
    if (error == kp::kErrSharingViolation || error == kp::kErrLockViolation) {
      return ReadResult::kNotYet;
    }
    return ReadResult::kFailed;
  }
  std::uint64_t size = 0;
  if (!kp::fileSize(file.get(), &size)) return ReadResult::kFailed;
  // A writer that closes and reopens between parts shows a size that still
  // moves: only a size seen twice counts.
  const bool stable = size == lastSize_;
  // Stored before the test, so sizes 100, 300, 300 give kNotYet, kNotYet, kRead. An empty file
  // seen twice is read as well, with no bytes.
  lastSize_ = size;
  if (!stable) return ReadResult::kNotYet;
  if (size > kMaxAnswerBytes) return ReadResult::kFailed;
  bytes->assign(static_cast<std::size_t>(size), '\0');
  std::uint32_t done = 0;
  if (!kp::readFile(file.get(), bytes->data(), static_cast<std::uint32_t>(size), &done) ||
      done != size) {
    return ReadResult::kFailed;
  }
  return ReadResult::kRead;
}

std::vector<std::string> splitLines(const std::string& bytes, std::size_t maxLine,
                                    std::size_t maxLines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() < maxLines) {
    std::size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::size_t stop = end;
    // The test against `start` keeps an empty line from looking at the byte before it. The CR goes
    // before the cut, so it does not count towards `maxLine`.
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(start, std::min(stop - start, maxLine)));
    // "A\r\nB" and "A\r\nB\r\n" both give two lines: a final line end adds no empty one.
    start = last ? bytes.size() : end + 1;
  }
  return lines;
}

}  // namespace kx::data
