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

// How much a package's zip may hold; past either it is refused before
// anything is extracted (and its entries are read no further than that).
struct PackageLimits {
  std::uint64_t maxEntries = UINT64_MAX;
  std::uint64_t maxMegabytes = UINT64_MAX >> 20;
  std::uint64_t maxBytes() const { return maxMegabytes << 20; }
};

// Why a zip was refused.
enum class ZipRefusal { kNone, kInconsistent, kTooManyEntries, kTooLarge };

struct PackageEntry {
  std::uint64_t index = 0;
  std::uint64_t size = 0;           // as the zip states it; never more is read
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
  // of the folder, two entries that install the same file, or one past the
  // limits (more entries, or stated sizes that add up to more).
  bool open(const std::string& path, const PackageLimits& limits = {});
  const std::vector<PackageEntry>& entries() const { return entries_; }
  // Reads every entry to its end: false on a bad CRC, an encrypted entry, a
  // damaged one, or one that expands past its stated size.
  bool test();
  // The listing of the zip's directory, read again from the file at `path`
  // (the one opened) through the platform's file layer: false when it
  // cannot be read or does not list the entries that were opened.
  bool listAgain(const std::string& path) const;
  // Why the last open or test failed.
  ZipRefusal refusal() const { return refusal_; }
  // Writes one entry's bytes to `out`; false when it cannot be read whole
  // (CRC checked) or written.
  bool extract(const PackageEntry& entry, kx::platform::FileHandle out);

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  // The file entries of `archive`, within `limits`; kNone when all are.
  static ZipRefusal list(zip* archive, const PackageLimits& limits,
                         std::vector<PackageEntry>* entries);

  std::unique_ptr<zip, Closer> archive_;
  PackageLimits limits_;
  std::vector<PackageEntry> entries_;
  ZipRefusal refusal_ = ZipRefusal::kNone;
};

}  // namespace kx::upgrader
