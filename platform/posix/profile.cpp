// Private-profile files on POSIX: the rules live in the text engine; this file
// reads a whole file, keeps its parsed form while the file stays the same, and
// writes a changed file through a temporary file in the same folder that then
// replaces it, so a reader never sees half a file.
#include "kx/platform/profile.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ini_engine.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"

namespace kx::platform {
namespace {

using Document = ini::Document;

// What tells one version of a file from another. A replaced file has a new
// inode, so writers that go through this code are always noticed; an edit in
// place is noticed by its size or its times.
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

enum class Probe { kFile, kMissing, kNotAFile };

Probe probe(const std::string& native, Stamp* stamp, mode_t* mode) {
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return Probe::kMissing;
  if (!S_ISREG(st.st_mode)) return Probe::kNotAFile;
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->modified = st.st_mtim;
  stamp->changed = st.st_ctim;
  if (mode != nullptr) *mode = st.st_mode & 07777;
  return Probe::kFile;
}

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
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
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

class ProfileFiles {
 public:
  std::shared_ptr<const Document> read(const char* fileName) {
    std::lock_guard lock(mutex_);
    return current(fileName).document;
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
    Cached& entry = cache_[fileName];
    entry.document = std::make_shared<const Document>(std::move(updated));
    entry.valid = probe(entry.native, &entry.stamp, nullptr) == Probe::kFile;
    return 1;
  }

 private:
  struct Cached {
    std::string native;
    Stamp stamp;
    bool valid = false;
    std::shared_ptr<const Document> document;
  };
  enum class State { kAbsent, kRead, kUnreadable };
  struct Contents {
    State state;
    std::shared_ptr<const Document> document;
  };

  static const std::shared_ptr<const Document>& noFile() {
    static const std::shared_ptr<const Document> empty = std::make_shared<const Document>();
    return empty;
  }

  // The file's contents as they are now: the cached parse when the file is
  // unchanged, else a fresh one. A file that is absent or cannot be read
  // reads as an empty one.
  Contents current(const char* fileName) {
    // Only a few files are in use at a time; dropping all keeps this simple.
    if (cache_.size() > 32 && cache_.find(fileName) == cache_.end()) cache_.clear();
    Cached& entry = cache_[fileName];
    Stamp stamp;
    Probe found = entry.native.empty() ? Probe::kMissing : probe(entry.native, &stamp, nullptr);
    if (found == Probe::kMissing) {
      // The name may resolve elsewhere now (a file created under another case).
      std::string native;
      if (!nativePath(fileName, &native)) {
        cache_.erase(fileName);
        return {State::kUnreadable, noFile()};
      }
      entry.native = std::move(native);
      found = probe(entry.native, &stamp, nullptr);
    }
    if (found != Probe::kFile) {
      entry.valid = false;
      entry.document = nullptr;
      if (found == Probe::kNotAFile) setLastError(kErrAccessDenied);
      return {found == Probe::kMissing ? State::kAbsent : State::kUnreadable, noFile()};
    }
    if (entry.valid && entry.document != nullptr && entry.stamp == stamp) {
      return {State::kRead, entry.document};
    }

    std::string bytes;
    if (!readWholeFile(fileName, &bytes)) {
      entry.valid = false;
      entry.document = nullptr;
      // Gone between the look and the open: as good as absent.
      return {lastError() == kErrFileNotFound ? State::kAbsent : State::kUnreadable, noFile()};
    }
    Stamp after;
    // A file that changed while it was read is parsed again next time.
    entry.valid = probe(entry.native, &after, nullptr) == Probe::kFile && after == stamp;
    entry.stamp = stamp;
    entry.document = std::make_shared<const Document>(std::move(bytes));
    return {State::kRead, entry.document};
  }

  static bool replaceContents(const char* fileName, bool exists, const std::string& bytes) {
    const std::uint32_t attributes = exists ? fileAttributes(fileName) : 0;
    if (attributes == kInvalidAttributes) return false;
    if ((attributes & (kAttrReadOnly | kAttrDirectory)) != 0) {
      setLastError(kErrAccessDenied);
      return false;
    }
    mode_t mode = 0;
    if (exists) {
      // Someone holding the file without write sharing keeps it, as on Windows.
      FileCloser probeOpen(openFile(fileName, kAccessWrite, kShareRead | kShareWrite | kShareDelete,
                                    Disposition::kOpenExisting));
      if (probeOpen.get() == kInvalidFile) return false;
      std::string native;
      Stamp ignored;
      if (nativePath(fileName, &native)) probe(native, &ignored, &mode);
    }
    std::string temporary;
    if (!tempFileName(folderOf(fileName).c_str(), "kxp", &temporary)) return false;
    bool ok = writeWholeFile(temporary.c_str(), bytes);
    if (ok && mode != 0) {
      // The replacement keeps the permissions the file had.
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

  std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;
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
  if (namesNoFile(fileName)) return Document().read(section, key, defaultValue, buffer, size);
  return profileFiles().read(fileName)->read(section, key, defaultValue, buffer, size);
}

int writePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) {
  // Every write reaches the disk before it returns: a flush has nothing to do.
  if (section == nullptr && key == nullptr && value == nullptr) return 1;
  if (namesNoFile(fileName)) {
    setLastError(kErrAccessDenied);
    return 0;
  }
  return profileFiles().write(section, key, value, fileName);
}

}  // namespace kx::platform
