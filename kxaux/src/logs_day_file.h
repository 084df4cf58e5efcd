// The day's log file of a kind: found, made or emptied as the day rule says.
#pragma once
#include "kx/kxaux/dates.h"
#include "kx/platform/file.h"

namespace kx::kxaux::logs {

enum class LogKind { kError = 0, kTrace = 1 };

struct DayFile {
  kx::platform::FileHandle handle = kx::platform::kInvalidFile;
  // Made or emptied by this call: it must begin with the new-file line.
  bool isNew = false;
};

// Opens "<PATH_STATE>logerros\<stem>.<day>" for appending. A file last written
// before today is emptied at the first write of its kind in each process and
// each day. Gives no handle when the file can be neither opened nor made.
DayFile openDayFile(LogKind kind, const REGTEMPO& now);

}  // namespace kx::kxaux::logs
