// Private-profile files on POSIX: the rules live in the text engine; this file
// reads a whole file, keeps its parsed form while the file stays the same, and
// writes a changed file through a temporary file in the same folder that then
// replaces it, so a reader never sees half a file.
#include "kx/platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ini_engine.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"

namespace kx::platform {
namespace {

using Document = ini::Document;

// What tells one version of a file from another: its identity, size and
// times. A file replaced through this code has a new inode; an edit in place
// moves its size or its times.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

Stamp stampOf(const struct stat& st) {
  return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A plain descriptor, owned.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class FileCloser {
 public:
  explicit FileCloser(FileHandle h) : h_(h) {}
  ~FileCloser() {
    if (h_ != kInvalidFile) closeFile(h_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  FileHandle get() const { return h_; }
  bool close() {
    const bool ok = closeFile(h_);
    h_ = kInvalidFile;
    return ok;
  }

 private:
  FileHandle h_;
};

// The whole file, opened as Windows opens a profile: others may read, write
// and delete meanwhile, and a file someone holds without read sharing fails.
bool readWholeFile(const char* fileName, std::string* bytes) {
  FileCloser file(openFile(fileName, kAccessRead, kShareRead | kShareWrite | kShareDelete,
                           Disposition::kOpenExisting));
  if (file.get() == kInvalidFile) return false;
  bytes->clear();
  char chunk[65536];
  for (;;) {
    std::uint32_t done = 0;
    if (!readFile(file.get(), chunk, sizeof chunk, &done)) return false;
    if (done == 0) return true;
    bytes->append(chunk, done);
  }
}

bool writeWholeFile(const char* fileName, const std::string& bytes) {
  FileCloser file(openFile(fileName, kAccessWrite, kShareNone, Disposition::kTruncateExisting));
  if (file.get() == kInvalidFile) return false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto chunk =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, std::size_t{1} << 20));
    std::uint32_t done = 0;
    if (!writeFile(file.get(), bytes.data() + at, chunk, &done) || done == 0) return false;
    at += done;
  }
  // The data must be on disk before the name points at it.
  return flushFile(file.get()) && file.close();
}

// The folder part of a Windows path, or "." for a bare name.
std::string folderOf(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return fileName.substr(0, slash + 1);
}

// Writes `bytes` to a new file in the target's folder and puts it in the
// target's place, keeping the target's permissions.
bool replaceContents(const char* fileName, bool exists, const std::string& bytes) {
  mode_t mode = 0;
  if (exists) {
    const std::uint32_t attributes = fileAttributes(fileName);
    if (attributes == kInvalidAttributes) return false;
    if ((attributes & (kAttrReadOnly | kAttrDirectory)) != 0) {
      setLastError(kErrAccessDenied);
      return false;
    }
    // Someone holding the file without write sharing keeps it, as on Windows.
    FileCloser check(openFile(fileName, kAccessWrite, kShareRead | kShareWrite | kShareDelete,
                              Disposition::kOpenExisting));
    if (check.get() == kInvalidFile) return false;
    struct stat st {};
    std::string native;
    if (nativePath(fileName, &native) && ::stat(native.c_str(), &st) == 0)
      mode = st.st_mode & 07777;
  }
  std::string temporary;
  if (!tempFileName(folderOf(fileName).c_str(), "kxp", &temporary)) return false;
  bool ok = writeWholeFile(temporary.c_str(), bytes);
  if (ok && mode != 0) {
    std::string native;
    ok = nativePath(temporary.c_str(), &native) && ::chmod(native.c_str(), mode) == 0;
    if (!ok) setLastError(kErrAccessDenied);
  }
  if (ok) ok = replaceFile(temporary.c_str(), fileName);
  if (!ok) {
    const std::uint32_t error = lastError();
    deleteFile(temporary.c_str());
    setLastError(error);
  }
  return ok;
}

class ProfileFiles {
 public:
  std::uint32_t read(const char* section, const char* key, const char* defaultValue, char* buffer,
                     std::uint32_t size, const char* fileName) {
    std::lock_guard lock(mutex_);
    return current(fileName).document->read(section, key, defaultValue, buffer, size);
  }

  int write(const char* section, const char* key, const char* value, const char* fileName) {
    std::lock_guard lock(mutex_);
    const Contents contents = current(fileName);
    // A file that is there but cannot be read is never written over.
    if (contents.state == State::kUnreadable) {
      if (lastError() == kErrSuccess) setLastError(kErrAccessDenied);
      return 0;
    }
    std::string updated;
    switch (contents.document->write(section, key, value, &updated)) {
      case Document::Edit::kRefused:
        setLastError(kErrFileNotFound);
        return 0;
      case Document::Edit::kUnchanged:
        return 1;
      case Document::Edit::kChanged:
        break;
    }
    if (!replaceContents(fileName, contents.state == State::kRead, updated)) return 0;
    // Keep what was written; later calls check it is still what the file holds.
    Cached& entry = entryFor(fileName);
    forget(entry);
    if (watch(entry)) entry.document = std::make_unique<const Document>(std::move(updated));
    return 1;
  }

 private:
  // One file in use: its parse, and a plain descriptor on the file that
  // tells cheaply whether it changed (its size or times move, its link count
  // drops to 0 when it is replaced or removed). The descriptor takes no share
  // lock, so it stands in nobody's way.
  struct Cached {
    std::string name;    // as the callers give it
    std::string native;  // what it resolved to
    Descriptor descriptor;
    Stamp stamp;
    std::unique_ptr<const Document> document;  // null until read
  };
  enum class State { kAbsent, kRead, kUnreadable };
  struct Contents {
    State state;
    const Document* document;
  };
  static constexpr std::size_t kMostFiles = 16;

  static const Document& noFile() {
    static const Document empty;
    return empty;
  }

  static void forget(Cached& entry) {
    entry.descriptor.reset();
    entry.document.reset();
  }

  // Opens the descriptor on what the name resolves to now; false when that is
  // not a regular file.
  static bool watch(Cached& entry) {
    Descriptor fd(::open(entry.native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    entry.descriptor = std::move(fd);
    entry.stamp = stampOf(st);
    return true;
  }

  // True while the watched file is still the one that was read.
  static bool unchanged(const Cached& entry) {
    struct stat st {};
    return entry.descriptor.get() >= 0 && ::fstat(entry.descriptor.get(), &st) == 0 &&
           st.st_nlink > 0 && stampOf(st) == entry.stamp;
  }

  // The entry for a name, most recently used first. A few files are in use
  // at a time; the oldest goes when there are more.
  Cached& entryFor(const char* fileName) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Cached& e) { return e.name == fileName; });
    if (found != entries_.end()) {
      std::rotate(entries_.begin(), found, found + 1);
      return entries_.front();
    }
    if (entries_.size() >= kMostFiles) entries_.pop_back();
    entries_.emplace(entries_.begin());
    entries_.front().name = fileName;
    return entries_.front();
  }

  // The file's contents as they are now: the cached parse while the file is
  // unchanged, else a fresh one. A file that is absent or cannot be read
  // reads as an empty one.
  Contents current(const char* fileName) {
    Cached& entry = entryFor(fileName);
    if (entry.document != nullptr && unchanged(entry)) return {State::kRead, entry.document.get()};
    forget(entry);

    // Resolved again whenever the file changed or is not there: the name may
    // now lead elsewhere (a file created under another case).
    if (!nativePath(fileName, &entry.native)) return {State::kUnreadable, &noFile()};
    if (!watch(entry)) {
      struct stat st {};
      if (::stat(entry.native.c_str(), &st) != 0) return {State::kAbsent, &noFile()};
      setLastError(kErrAccessDenied);
      return {State::kUnreadable, &noFile()};
    }
    std::string bytes;
    if (!readWholeFile(fileName, &bytes)) {
      forget(entry);
      // Gone between the look and the open: as good as absent.
      const bool gone = lastError() == kErrFileNotFound;
      return {gone ? State::kAbsent : State::kUnreadable, &noFile()};
    }
    entry.document = std::make_unique<const Document>(std::move(bytes));
    // What was read must be the watched file, unchanged, still under its
    // name; otherwise the parse serves this call and the file is read again
    // next time.
    struct stat st {};
    if (!unchanged(entry) || ::stat(entry.native.c_str(), &st) != 0 ||
        st.st_ino != entry.stamp.inode || st.st_dev != entry.stamp.device) {
      entry.descriptor.reset();
    }
    return {State::kRead, entry.document.get()};
  }

  std::mutex mutex_;
  std::vector<Cached> entries_;
};

ProfileFiles& profileFiles() {
  static ProfileFiles files;
  return files;
}

bool namesNoFile(const char* fileName) { return fileName == nullptr || fileName[0] == '\0'; }

}  // namespace

std::uint32_t getPrivateProfileString(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, std::uint32_t size,
                                      const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  if (!namesNoFile(fileName)) {
    try {
      return profileFiles().read(section, key, defaultValue, buffer, size, fileName);
    } catch (...) {
      // Out of memory: answered as for a file that cannot be read.
    }
  }
  return Document().read(section, key, defaultValue, buffer, size);
}

int writePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) {
  // Every write reaches the disk before it returns: a flush has nothing to do.
  if (section == nullptr && key == nullptr && value == nullptr) return 1;
  if (namesNoFile(fileName)) {
    setLastError(kErrAccessDenied);
    return 0;
  }
  try {
    return profileFiles().write(section, key, value, fileName);
  } catch (...) {
    setLastError(kErrNotEnoughMemory);
    return 0;
  }
}

}  // namespace kx::platform
