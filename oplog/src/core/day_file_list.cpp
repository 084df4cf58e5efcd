#include "day_file_list.h"

#include <algorithm>

#include "day_dates.h"
#include "kx/storeaccess/wrappers.h"
#include "log_object.h"

namespace kx::oplog {

std::vector<DayFile> listDayFiles(const char* folder, const char* extension) {
  std::vector<DayFile> files;
  char pattern[kPathRoom];
  if (StrPrintfN(pattern, sizeof pattern, "%s*%s", folder, extension) < 0) return files;
  RFFINDDATA entry{};
  if (!FileFindFirst(pattern, 1, &entry)) return files;
  do {
    if (entry.attributes & 0x10) continue;
    const auto date = dateOfDayFileName(entry.name);
    if (!date) continue;
    const bool known = std::any_of(files.begin(), files.end(),
                                   [&](const DayFile& f) { return sameDate(f.date, *date); });
    if (!known) files.push_back({*date, entry.name});
  } while (FileFindNext(&entry));
  FileFindClose(&entry);
  std::stable_sort(files.begin(), files.end(), [](const DayFile& a, const DayFile& b) {
    return compareDates(a.date, b.date) < 0;
  });
  return files;
}

}  // namespace kx::oplog
