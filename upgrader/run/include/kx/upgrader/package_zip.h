// The zip of a package, read with libzip: its entries under the names they
// install, tested to their ends, and copied out.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/file.h"

struct zip;

namespace kx::upgrader {

struct PackageEntry {
  std::uint64_t index = 0;
  std::string name;                 // the installed name (Windows-1252)
  kx::platform::CalendarTime time;  // the entry's time, read as local time, in UTC
};

class PackageZip {
 public:
  PackageZip();
  ~PackageZip();
  PackageZip(const PackageZip&) = delete;
  PackageZip& operator=(const PackageZip&) = delete;

  // Opens the zip at `path` (a Windows path) and lists its file entries;
  // false for a zip that cannot be read, an entry name that names no file
  // of the folder, or two entries that install the same file.
  bool open(const std::string& path);
  const std::vector<PackageEntry>& entries() const { return entries_; }
  // Reads every entry to its end: false on a bad CRC, an encrypted entry or
  // a damaged one.
  bool test();
  // Writes one entry's bytes to `out`; false when it cannot be read whole
  // (CRC checked) or written.
  bool extract(const PackageEntry& entry, kx::platform::FileHandle out);

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<zip, Closer> archive_;
  std::vector<PackageEntry> entries_;
};

}  // namespace kx::upgrader
