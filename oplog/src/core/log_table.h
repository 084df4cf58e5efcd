// The log objects of one kind (main or mirror), at most ten, by driver id.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "kx/driverproc.h"
#include "log_format.h"
#include "log_object.h"

namespace kx::oplog {

class LogTable {
 public:
  static constexpr std::size_t kEntries = 10;

  LogTable(LogFormat& format, bool mirror) : format_(format), mirror_(mirror) {}

  // Serves a message that goes to the objects: DrvLOG_Abre makes or reuses
  // the driver id's object, DrvLOG_Fecha drops it, every other message goes
  // to the id's object (-1 when it has none).
  std::int32_t handle(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1);

  // The live objects (for tests of the table itself).
  std::size_t objectCount() const;

 private:
  struct Entry {
    std::unique_ptr<LogObject> object;
    std::uint32_t driverId = 0;
  };

  Entry* find(std::uint32_t driverId);
  std::int32_t open(std::uint32_t driverId, const ABRELOG* block);

  LogFormat& format_;
  const bool mirror_;
  std::array<Entry, kEntries> entries_;
};

}  // namespace kx::oplog
