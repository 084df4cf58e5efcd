// The operation log of the checkout day: a log module (class "Log") with
// one log object open on the checkout's log folder, every operation of the
// day written to it as a record, and the day file read back at the end to
// show each line decoded and check that every record landed where the
// module said.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/oplog/log_records.h"
#include "kx/testing/day/steps.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {

// A record the day wrote, and where the module put its line.
struct WrittenRecord {
  std::string label;
  std::int32_t type = 0;
  std::uint32_t position = 0;
  std::string dayFile;  // below the log folder, e.g. "caixa001/26121700.log"
};

class LogStation {
 public:
  explicit LogStation(const std::string& modulePath) : host_(modulePath) {}
  // DrvLOG_Fecha when still open, then DM_CLOSE, DM_FREE.
  ~LogStation();
  LogStation(const LogStation&) = delete;
  LogStation& operator=(const LogStation&) = delete;

  // DM_LOAD, DM_OPEN and DrvLOG_Abre on `logFolder` (Windows form, ending in
  // its separator) for the register.
  Outcome start(const std::string& logFolder, std::uint32_t registerNumber);
  // DrvLOG_Grava of a record whose header the module completes.
  Outcome write(const std::string& label, REGLOG& record);
  // DrvLOG_Flush, then DrvLOG_Valida: the day file checks out and holds the
  // opening record (type 1).
  Outcome validate();
  // DrvLOG_Fecha.
  Outcome close();

  const std::vector<WrittenRecord>& written() const { return written_; }

 private:
  ModuleHost host_;
  bool started_ = false;
  bool open_ = false;
  std::string folder_;
  std::uint32_t register_ = 0;
  std::vector<WrittenRecord> written_;
};

// A zeroed record of `type`; its fields are set with kx/oplog/record_fields.h.
REGLOG logRecord(std::int32_t type);

// Reads the day files of the records back (`logFolder` native, ending in
// '/'). Passes when every record is a line of its type at the position the
// module gave; its details are the lines, each under the label of the step
// that wrote it.
Outcome readBack(const std::string& logFolder, const std::vector<WrittenRecord>& written);

}  // namespace kx::testing::day
