// File-system failures on demand, in every copy of the platform layer of the
// test process (loaded modules too).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "kx/platform/errors.h"

namespace kx::testing {

// Opens of chosen paths, reads, writes and file times that fail, writes that
// fail part way as on a full disk. The innermost one alive decides.
class FileFaults {
 public:
  FileFaults();
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // The next `count` opens of a path that holds `pathPart` (case-blind)
  // fail with `error`.
  void failOpens(std::string pathPart, int count,
                 std::uint32_t error = kx::platform::kErrSharingViolation);
  // After `skip` more writes, the next `count` writes each move `moved`
  // bytes, then fail with `error`.
  void failWrites(int count, std::uint32_t moved = 0, int skip = 0,
                  std::uint32_t error = kx::platform::kErrDiskFull);
  // After `skip` more reads, the next `count` reads fail with `error`.
  void failReads(int count, int skip = 0, std::uint32_t error = kx::platform::kErrGenFailure);
  // The next `count` reads of a file's last-write time fail with `error`, as
  // on a share that will not tell.
  void failFileTimes(int count, std::uint32_t error = kx::platform::kErrAccessDenied);
  // The next `count` reads of an open file's size fail with `error`.
  void failFileSizes(int count, std::uint32_t error = kx::platform::kErrGenFailure);

  // Called before each file operation is decided (its KxFileOperation), for
  // a test that stops a process at a chosen point of its file work.
  void beforeEach(std::function<void(std::uint32_t operation)> call) {
    beforeEach_ = std::move(call);
  }

  // Every write asked for while this object decides, failed or not.
  int writes() const { return writes_; }
  // Every read asked for while this object decides, failed or not; and those
  // of exactly `length` bytes (a caller's pages apart from its records).
  int reads() const { return reads_; }
  int reads(std::uint32_t length) const {
    auto found = readLengths_.find(length);
    return found == readLengths_.end() ? 0 : found->second;
  }
  // Called before each write is decided: a test looks at the files as a
  // crash at that moment would leave them.
  void watchWrites(std::function<void()> watcher) { writeWatcher_ = std::move(watcher); }

  // After `skip` more, the next `count` seeks, flushes or renames (and
  // replacements) fail with `error`.
  void failSeeks(int count, int skip = 0, std::uint32_t error = kx::platform::kErrGenFailure);
  void failFlushes(int count, int skip = 0, std::uint32_t error = kx::platform::kErrGenFailure);
  void failRenames(int count, int skip = 0,
                   std::uint32_t error = kx::platform::kErrSharingViolation);

  int failedOpens() const { return failedOpens_; }
  int failedWrites() const { return failedWrites_; }
  int failedReads() const { return failedReads_; }
  int failedFileTimes() const { return failedFileTimes_; }
  int failedSeeks() const { return seeks_.failed; }
  int failedFlushes() const { return flushes_.failed; }
  int failedRenames() const { return renames_.failed; }

  // Used by the platform seam.
  std::uint32_t decide(std::uint32_t operation, const char* path, std::uint32_t length,
                       std::uint32_t* moved);
  static FileFaults* current();

 private:
  // Calls of one kind: let `skip` pass, fail the next `count`.
  struct Countdown {
    int skip = 0, count = 0, failed = 0;
    std::uint32_t error = 0;
    std::uint32_t next();
  };
  std::string openPart_;
  int openCount_ = 0;
  std::uint32_t openError_ = 0;
  int writeSkip_ = 0, writeCount_ = 0;
  std::uint32_t writeMoved_ = 0, writeError_ = 0;
  int readSkip_ = 0, readCount_ = 0;
  std::uint32_t readError_ = 0;
  int timeCount_ = 0;
  std::uint32_t timeError_ = 0;
  int writes_ = 0;
  int reads_ = 0;
  std::map<std::uint32_t, int> readLengths_;
  std::function<void()> writeWatcher_;
  int sizeCount_ = 0;
  std::uint32_t sizeError_ = 0;
  int failedOpens_ = 0, failedWrites_ = 0, failedReads_ = 0, failedFileTimes_ = 0;
  Countdown seeks_, flushes_, renames_;
  std::function<void(std::uint32_t)> beforeEach_;
  FileFaults* previous_;
};

}  // namespace kx::testing
