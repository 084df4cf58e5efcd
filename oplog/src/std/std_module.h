// oplogstd: the standard log module's state and its answer to each message.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/module_entry.h"
#include "kx/storeaccess/trace.h"
#include "log_table.h"
#include "std_format.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {

class StdLogModule final : public kx::module::Module {
 public:
  // The store channel's steps go to the trace log under the module's tag.
  StdLogModule() : Module("OLSD") { StoreSetTrace(tag(), kx::module::writeTraceLine); }

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onFree(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  std::int32_t toTables(std::uint32_t driverId, std::uint32_t message, DRVPARAM p1);

  Settings settings_;
  StdFormat format_{settings_};
  LogTable logs_{format_, false};
  LogTable mirrors_{format_, true};
};

}  // namespace kx::oplog::stdlog
