// File-system failures on demand, in every copy of the platform layer of the
// test process (loaded modules too).
#pragma once

namespace kx::testing {

// While one lives, reading a file's last-write time fails (kErrAccessDenied),
// as on a share that will not tell.
class FileTimesUnreadable {
 public:
  FileTimesUnreadable();
  ~FileTimesUnreadable();
  FileTimesUnreadable(const FileTimesUnreadable&) = delete;
  FileTimesUnreadable& operator=(const FileTimesUnreadable&) = delete;
};

}  // namespace kx::testing
