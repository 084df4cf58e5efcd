/*
 * Reads a package's zip as a flat list of files to install, within limits on their number and
 * total size. open must succeed first: it keeps the archive and fills entries_, which test,
 * extract and listAgain then use. test reads every entry to its end without keeping the data, and
 * extract sends the same reading to a file handle. refusal_ records why open or test failed.
 */
#include "kx/upgrader/package_zip.h"

#include <zip.h>

#include <functional>
#include <unordered_set>
#include <vector>

#include "kx/platform/calendar_days.h"
#include "kx/platform/path.h"
#include "kx/upgrader/entry_names.h"
#include "kx/upgrader/zip_file_source.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

kp::CalendarTime calendarOf(std::int64_t seconds) {
  // Division rounds toward zero, so negative times are shifted to round down: -1 gives day -1 with
  // 86399 seconds left, that is 23:59:59 of the day before, and rest is never negative.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  const kp::CivilDate date = kp::civilFromDays(days);
  kp::CalendarTime out;
  out.year = static_cast<std::uint16_t>(date.year);
  out.month = static_cast<std::uint16_t>(date.month);
  out.day = static_cast<std::uint16_t>(date.day);
  out.hour = static_cast<std::uint16_t>(rest / 3600);
  out.minute = static_cast<std::uint16_t>(rest / 60 % 60);
  out.second = static_cast<std::uint16_t>(rest % 60);
  return out;
}

std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Reads an entry to its end; libzip checks the CRC when the end is reached.
// An entry that yields more than its stated size is damaged: it is read no
// further.
bool readEntry(zip* archive, const PackageEntry& entry,
               const std::function<bool(const char*, std::uint32_t)>& take) {
  zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
  if (file == nullptr) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  std::uint64_t read = 0;
  for (;;) {
    // Cannot wrap, as the loop ends once read passes entry.size. With a size of 10, 11 bytes are
    // asked for; 10 arrive, and the next request for 1 byte meets the end.
    const std::uint64_t left = entry.size - read;
    // One byte past the stated size is asked for, to see whether there is one.
    const std::uint64_t ask = left < buffer.size() ? left + 1 : buffer.size();
    const zip_int64_t n = zip_fread(file, buffer.data(), ask);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    read += static_cast<std::uint64_t>(n);
    // The size is tested before take is called, so a block that runs over is never handed on.
    if (read > entry.size || !take(buffer.data(), static_cast<std::uint32_t>(n))) {
      ok = false;
      break;
    }
  }
  // zip_fclose comes first so that the entry is closed after a failure too; its own error also
  // fails the read.
  return zip_fclose(file) == 0 && ok;
}

}  // namespace

// The archive is only read, so it is dropped without the writing that zip_close could do.
void PackageZip::Closer::operator()(zip* archive) const { zip_discard(archive); }

PackageZip::PackageZip() = default;
PackageZip::~PackageZip() = default;

bool PackageZip::open(const std::string& path, const PackageLimits& limits) {
  entries_.clear();
  archive_.reset();
  // Set before anything can fail, so a path or zip that cannot be opened already reports this
  // reason.
  refusal_ = ZipRefusal::kInconsistent;
  limits_ = limits;
  std::string native;
  if (!kp::libraryPath(path.c_str(), &native)) return false;
  int error = 0;
  archive_.reset(zip_open(native.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive_) return false;
  refusal_ = list(archive_.get(), limits, &entries_);
  // A refused package leaves no partial list behind.
  if (refusal_ != ZipRefusal::kNone) entries_.clear();
  return refusal_ == ZipRefusal::kNone;
}

// Appends the zip's file entries to *entries in directory order and stops at the first reason to
// refuse, leaving those found so far for the caller to clear.
ZipRefusal PackageZip::list(zip* archive, const PackageLimits& limits,
                            std::vector<PackageEntry>* entries) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::unordered_set<std::string> installs;
  std::uint64_t stated = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    // CP437 unless the entry is flagged UTF-8, as the zip format says.
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
    zip_stat_t stat;
    if (raw == nullptr || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
      return ZipRefusal::kInconsistent;
    }
    // Skipped before installedName, which would refuse a name ending in a separator. Folders
    // therefore count toward neither limit.
    if (isFolderEntry(raw)) continue;
    PackageEntry entry;
    entry.index = static_cast<std::uint64_t>(i);
    if (!installedName(raw, &entry.name)) return ZipRefusal::kInconsistent;
    // Two entries that install one file, as Windows compares names.
    if (!installs.insert(folded(entry.name)).second) return ZipRefusal::kInconsistent;
    // Tested before the entry is added: with a limit of 3, the fourth file is refused.
    if (entries->size() >= limits.maxEntries) return ZipRefusal::kTooManyEntries;
    if ((stat.valid & ZIP_STAT_SIZE) == 0) return ZipRefusal::kInconsistent;
    entry.size = stat.size;
    // Subtracting instead of adding keeps a huge stated size from overflowing the sum. With a
    // maximum of 100 and 70 stated, 40 exceeds the 30 left; stated never passes the maximum, so
    // the difference cannot wrap.
    if (entry.size > limits.maxBytes() - stated) return ZipRefusal::kTooLarge;
    stated += entry.size;
    entry.time =
        calendarOf((stat.valid & ZIP_STAT_MTIME) ? static_cast<std::int64_t>(stat.mtime) : 0);
    entries->push_back(entry);
  }
  return ZipRefusal::kNone;
}

// Opens the zip afresh and compares index, size and name in order; times are not compared. The
// archive opened by open stays as it is.
bool PackageZip::listAgain(const std::string& path) const {
  const std::unique_ptr<zip, Closer> again(openZipThroughPlatform(path));
  if (!again) return false;
  std::vector<PackageEntry> listed;
  if (list(again.get(), limits_, &listed) != ZipRefusal::kNone) return false;
  if (listed.size() != entries_.size()) return false;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].index != entries_[i].index || listed[i].size != entries_[i].size ||
        listed[i].name != entries_[i].name) {
      return false;
    }
  }
  return true;
}

bool PackageZip::test() {
  refusal_ = ZipRefusal::kInconsistent;
  for (const PackageEntry& entry : entries_) {
    // The data is ignored: reading to the end is what brings out a bad CRC or a wrong size.
    if (!readEntry(archive_.get(), entry, [](const char*, std::uint32_t) { return true; })) {
      return false;
    }
  }
  refusal_ = ZipRefusal::kNone;
  return true;
}

// Writes the entry at the handle's current position and leaves the handle open for its owner. A
// short write counts as failure, and whatever was written before it remains in the file.
bool PackageZip::extract(const PackageEntry& entry, kp::FileHandle out) {
  return readEntry(archive_.get(), entry, [&](const char* data, std::uint32_t length) {
    std::uint32_t done = 0;
    return kp::writeFile(out, data, length, &done) && done == length;
  });
}

}  // namespace kx::upgrader
