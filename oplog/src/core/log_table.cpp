#include "log_table.h"

namespace kx::oplog {

LogTable::Entry* LogTable::find(std::uint32_t driverId) {
  for (Entry& entry : entries_) {
    if (entry.object && entry.driverId == driverId) return &entry;
  }
  return nullptr;
}

std::size_t LogTable::objectCount() const {
  std::size_t n = 0;
  for (const Entry& entry : entries_) n += entry.object ? 1 : 0;
  return n;
}

std::int32_t LogTable::open(std::uint32_t driverId, const ABRELOG* block) {
  if (block == nullptr) return kResultBadParameter;
  // The id's own object first: an empty entry ahead of it must not give the
  // id a second object.
  Entry* entry = find(driverId);
  if (entry == nullptr) {
    for (Entry& candidate : entries_) {
      if (!candidate.object) {
        entry = &candidate;
        break;
      }
    }
    if (entry == nullptr) return kResultFailed;
    entry->object = std::make_unique<LogObject>(format_, mirror_);
    entry->driverId = driverId;
  }
  const std::int32_t result = entry->object->open(*block);
  if (result != kResultOk) {
    entry->object.reset();
    entry->driverId = 0;
  }
  return result;
}

std::int32_t LogTable::handle(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1) {
  if (message == DrvLOG_Abre) return open(driverId, reinterpret_cast<const ABRELOG*>(p1));
  Entry* entry = find(driverId);
  if (entry == nullptr) return kResultFailed;
  if (message == DrvLOG_Fecha) {
    entry->object->close();
    entry->object.reset();
    entry->driverId = 0;
    return kResultOk;
  }
  return entry->object->handle(message, p1);
}

}  // namespace kx::oplog
