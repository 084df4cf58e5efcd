#include "kx/testing/file_faults.h"

#include <algorithm>
#include <cctype>

#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

FileFaults* active = nullptr;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

FileFaults::FileFaults() : previous_(active) { active = this; }
FileFaults::~FileFaults() { active = previous_; }
FileFaults* FileFaults::current() { return active; }

void FileFaults::failOpens(std::string pathPart, int count, std::uint32_t error) {
  openPart_ = lower(std::move(pathPart));
  openCount_ = count;
  openError_ = error;
}

void FileFaults::failWrites(int count, std::uint32_t moved, int skip, std::uint32_t error) {
  writeCount_ = count;
  writeMoved_ = moved;
  writeSkip_ = skip;
  writeError_ = error;
}

void FileFaults::failReads(int count, int skip, std::uint32_t error) {
  readCount_ = count;
  readSkip_ = skip;
  readError_ = error;
}

std::uint32_t FileFaults::Countdown::next() {
  if (count == 0) return 0;
  if (skip > 0) {
    --skip;
    return 0;
  }
  --count;
  ++failed;
  return error;
}

void FileFaults::failSeeks(int count, int skip, std::uint32_t error) {
  seeks_ = {skip, count, seeks_.failed, error};
}

void FileFaults::failFlushes(int count, int skip, std::uint32_t error) {
  flushes_ = {skip, count, flushes_.failed, error};
}

void FileFaults::failRenames(int count, int skip, std::uint32_t error) {
  renames_ = {skip, count, renames_.failed, error};
}

void FileFaults::failFileTimes(int count, std::uint32_t error) {
  timeCount_ = count;
  timeError_ = error;
}

void FileFaults::failFileSizes(int count, std::uint32_t error) {
  sizeCount_ = count;
  sizeError_ = error;
}

std::uint32_t FileFaults::decide(std::uint32_t operation, const char* path, std::uint32_t length,
                                 std::uint32_t* moved) {
  if (beforeEach_) beforeEach_(operation);
  switch (operation) {
    case kxFileOpen:
      if (openCount_ > 0 && path != nullptr && lower(path).find(openPart_) != std::string::npos) {
        --openCount_;
        ++failedOpens_;
        return openError_;
      }
      return 0;
    case kxFileWrite:
      ++writes_;
      // What a process that died at this moment would leave behind.
      if (writeWatcher_) writeWatcher_();
      if (writeCount_ == 0) return 0;
      if (writeSkip_ > 0) {
        --writeSkip_;
        return 0;
      }
      --writeCount_;
      ++failedWrites_;
      *moved = writeMoved_;
      return writeError_;
    case kxFileRead:
      ++reads_;
      ++readLengths_[length];
      if (readCount_ == 0) return 0;
      if (readSkip_ > 0) {
        --readSkip_;
        return 0;
      }
      --readCount_;
      ++failedReads_;
      return readError_;
    case kxFileTime:
      if (timeCount_ == 0) return 0;
      --timeCount_;
      ++failedFileTimes_;
      return timeError_;
    case kxFileSize:
      if (sizeCount_ == 0) return 0;
      --sizeCount_;
      return sizeError_;
    case kxFileSeek:
      return seeks_.next();
    case kxFileFlush:
      return flushes_.next();
    case kxFileRename:
      return renames_.next();
    default:
      return 0;
  }
}

}  // namespace kx::testing
