// oplogstd: the standard log module's state and its answer to each message.
#pragma once
#include <cstdint>

#include "kx/driverproc.h"
#include "log_table.h"
#include "std_format.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {

class StdLogModule {
 public:
  StdLogModule() = default;

  std::int32_t serve(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1, DRVPARAM p2);

 private:
  std::int32_t toTables(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1);

  DRVPARAM instance_ = 0;
  Settings settings_;
  StdFormat format_{settings_};
  LogTable logs_{format_, false};
  LogTable mirrors_{format_, true};
};

}  // namespace kx::oplog::stdlog
