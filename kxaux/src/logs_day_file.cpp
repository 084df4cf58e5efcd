#include "logs_day_file.h"

#include <atomic>
#include <cstdio>

#include "kx/kxaux/profile.h"
#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "library_state.h"
#include "logs_calendar.h"

namespace kx::kxaux::logs {
namespace {

namespace pf = kx::platform;

constexpr std::size_t kPathSize = 512;
// Another writer holds the file exclusively only while it empties it; a
// sharing violation lasting longer than this is someone else's lock.
constexpr std::uint32_t kShareWaitMs = 200;

// Every write goes to the end of the file in one step, so two processes
// appending to the same day's file never overwrite each other's records.
constexpr std::uint32_t kAppendAccess = pf::kAccessRead | pf::kAccessAppend;
constexpr std::uint32_t kSharedUse = pf::kShareRead | pf::kShareWrite;

struct LogFolder {
  char path[kPathSize] = {};
  bool usable = false;
};

// The folder is named and made once per process, at the first write.
const LogFolder& logFolder() {
  static const LogFolder folder = [] {
    LogFolder f;
    const char* state = libraryState().paths[PATH_STATE - 1].data();
    const int n = std::snprintf(f.path, sizeof(f.path), "%slogerros", state);
    if (n <= 0 || static_cast<std::size_t>(n) + 1 >= sizeof(f.path)) return f;
    // Fails harmlessly when the folder is there; when it cannot be made,
    // opening the file fails and the line is lost, as any log failure.
    pf::createDirectory(f.path);
    f.path[n] = '\\';
    f.path[n + 1] = '\0';
    f.usable = true;
    return f;
  }();
  return folder;
}

// Per kind, the day of this process's last write (0 before the first).
std::atomic<DayNumber> lastWriteDay[2];

// Only the file's own name is lower case ("erro.005"); the folder keeps the
// case it was given, which a case-sensitive share needs.
bool dayFilePath(LogKind kind, const REGTEMPO& now, char* path) {
  const LogFolder& folder = logFolder();
  if (!folder.usable) return false;
  const char* stem = kind == LogKind::kError ? "erro" : "trace";
  const int n =
      std::snprintf(path, kPathSize, "%s%s.%03u", folder.path, stem, unsigned{now.date.day});
  return n > 0 && static_cast<std::size_t>(n) < kPathSize;
}

// A file time that cannot be read never empties a log: losing a day of
// lines is worse than keeping an old one.
bool writtenBeforeToday(pf::FileHandle file, const REGTEMPO& now) {
  pf::CalendarTime utc;
  if (!pf::fileLastWriteTime(file, &utc)) return false;
  return localDayOfUtc(utc) < dayOf(now.date);
}

// Opens an existing file, waiting out a sharing violation for up to
// kShareWaitMs. Gives the handle, or none with the open's last error in
// `error` (kErrSharingViolation when the wait ran out).
pf::FileHandle openWaitingForShare(const char* path, std::uint32_t access, std::uint32_t share,
                                   std::uint32_t* error) {
  const std::uint32_t start = pf::tickCount();
  for (;;) {
    const pf::FileHandle file = pf::openFile(path, access, share, pf::Disposition::kOpenExisting);
    if (file != pf::kInvalidFile) return file;
    *error = pf::lastError();
    if (*error != pf::kErrSharingViolation ||
        pf::tickDiff(pf::tickCount(), start) >= static_cast<std::int32_t>(kShareWaitMs)) {
      return pf::kInvalidFile;
    }
    pf::sleepMs(1);
  }
}

// A missing file is made new, never over one that another process made a
// moment ago.
DayFile createOrOpen(const char* path) {
  const pf::FileHandle made =
      pf::openFile(path, kAppendAccess, kSharedUse, pf::Disposition::kCreateNew);
  if (made != pf::kInvalidFile) return {made, true};
  if (pf::lastError() != pf::kErrFileExists) return {};
  return {pf::openFile(path, kAppendAccess, kSharedUse, pf::Disposition::kOpenExisting), false};
}

// Empties an old file under exclusive use, so that a process appending at
// the same moment either comes before (and sees today's date afterwards) or
// after; nobody's line of today is cut away.
DayFile emptyOldFile(const char* path, const REGTEMPO& now) {
  std::uint32_t error = 0;
  const pf::FileHandle file =
      openWaitingForShare(path, pf::kAccessRead | pf::kAccessWrite, pf::kShareRead, &error);
  if (file != pf::kInvalidFile) {
    std::int64_t position = 0;
    if (writtenBeforeToday(file, now)) {
      if (pf::seekFile(file, 0, 0, &position) && pf::setEndOfFile(file)) return {file, true};
    } else if (pf::seekFile(file, 0, 2, &position)) {
      return {file, false};
    }
    pf::closeFile(file);
    return {};
  }
  if (error == pf::kErrFileNotFound) return createOrOpen(path);
  if (error != pf::kErrSharingViolation) return {};
  // Held for long by someone else, so not a writer of ours (they hold it
  // for one write): empty it beside them. A holder who forbids that forbids
  // appending too, and the line is lost as with any log failure.
  const pf::FileHandle emptied =
      pf::openFile(path, pf::kAccessWrite, kSharedUse, pf::Disposition::kTruncateExisting);
  if (emptied != pf::kInvalidFile) pf::closeFile(emptied);
  return {pf::openFile(path, kAppendAccess, kSharedUse, pf::Disposition::kOpenExisting),
          emptied != pf::kInvalidFile};
}

}  // namespace

DayFile openDayFile(LogKind kind, const REGTEMPO& now) {
  char path[kPathSize];
  if (!dayFilePath(kind, now, path)) return {};
  std::atomic<DayNumber>& lastDay = lastWriteDay[static_cast<int>(kind)];
  const DayNumber today = dayOf(now.date);

  // The day counts as handled only once this call holds a file of today:
  // another thread's first write of the day must not append to the old
  // lines while this one still waits to empty them.
  auto handled = [&](DayFile day) {
    if (day.handle != pf::kInvalidFile) lastDay.store(today);
    return day;
  };
  std::uint32_t error = 0;
  const pf::FileHandle file = openWaitingForShare(path, kAppendAccess, kSharedUse, &error);
  if (file != pf::kInvalidFile) {
    if (lastDay.load() == today || !writtenBeforeToday(file, now)) {
      return handled({file, false});
    }
    pf::closeFile(file);
    return handled(emptyOldFile(path, now));
  }
  if (error == pf::kErrFileNotFound) return handled(createOrOpen(path));
  return {};
}

}  // namespace kx::kxaux::logs
