// DrvLOG_Apaga: deletes the day files of a range of dates, or those older
// than a number of days before the working date.
#include <optional>

#include "day_dates.h"
#include "day_file_list.h"
#include "kx/oplog/record_fields.h"
#include "log_object.h"

namespace kx::oplog {
namespace {

constexpr std::uint32_t kDaysMode = 0x0000FFFF;

std::uint32_t wordAt(const ESTADOLOG& block, std::size_t offset) {
  return loadLe32(reinterpret_cast<const std::uint8_t*>(&block) + offset);
}

}  // namespace

std::int32_t LogObject::purge(const ESTADOLOG& request) {
  closeDayFile();
  std::optional<REGDATA> from;
  std::optional<REGDATA> to;
  if (wordAt(request, offsetof(ESTADOLOG, LastTransferred)) == kDaysMode) {
    const std::uint32_t days = wordAt(request, offsetof(ESTADOLOG, Limit));
    if (days == 0) return kResultNothingDeleted;
    to = daysBefore(effectiveDate(), days);
  } else {
    from = request.LastTransferred;
    to = request.Limit;
    if (to->day == 0) to = today();
  }
  if (!to) return kResultNothingDeleted;

  int deleted = 0;
  for (const DayFile& file : listDayFiles(registerFolder_, extension_)) {
    if (from && compareDates(file.date, *from) < 0) continue;
    if (compareDates(file.date, *to) > 0) break;
    char path[kPathRoom];
    if (StrPrintfN(path, sizeof path, "%s%s", registerFolder_, file.name.c_str()) < 0) continue;
    if (FileDelete(path)) ++deleted;
  }
  return deleted > 0 ? kResultOk : kResultNothingDeleted;
}

}  // namespace kx::oplog
