// The sequence number that outlives the process: "tefsock32.Nid" in the
// folder named by TEMP, a 32-bit little-endian integer.
#pragma once
#include <cstdint>
#include <string>

namespace kx::tefsock32 {

class SequenceStore {
 public:
  // Builds the file's path from TEMP (without its trailing backslash; "."
  // when TEMP is not set). A TEMP too long for a path leaves no path: the
  // number is then unknown and never stored, rather than kept under a
  // shortened name.
  void locate();
  // The stored number, or -1 when the file is missing, short or unreadable.
  std::int32_t read() const;
  // Stores `number` over the old one in place. When that fails the file is
  // deleted: an undo must not name an older transaction.
  bool write(std::int32_t number) const;

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace kx::tefsock32
