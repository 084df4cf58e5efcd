// The log object: one per driver id (and one more for the mirror), holding
// the open day file of a checkout's log and what it knows of the transfers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/driverproc.h"
#include "kx/kxaux/dates.h"
#include "kx/oplog/log_records.h"
#include "kx/storeaccess/wrappers.h"
#include "log_format.h"

namespace kx::oplog {

struct ValidationResult;

// Room for a path the object builds (MAX_PATH).
inline constexpr std::size_t kPathRoom = 260;

enum : std::int32_t {
  kResultOk = 0,
  kResultFailed = -1,
  kResultNothingDeleted = -11,
  kResultBadParameter = -12,
};

class LogObject {
 public:
  // A mirror object keeps its files in the register folder whose name
  // starts with '$' ($aixa001, $alteiro).
  LogObject(LogFormat& format, bool mirror) : format_(format), mirror_(mirror) {}
  ~LogObject();
  LogObject(const LogObject&) = delete;
  LogObject& operator=(const LogObject&) = delete;

  // DrvLOG_Abre. A result other than 0 means the object must be dropped.
  std::int32_t open(const ABRELOG& block);
  // DrvLOG_Fecha: closes the day file.
  void close();
  // Every other message that reaches the object.
  std::int32_t handle(std::uint32_t message, DRVPARAM p1);

  std::int32_t record(REGLOG& rec);
  std::int32_t transfer(ESTADOLOG& status);
  std::int32_t purge(const ESTADOLOG& request);
  std::int32_t flush();
  std::int32_t status(ESTADOLOG& status) const;
  std::int32_t changeDate(const ABRELOG& block);
  std::int32_t validateAll();

 private:
  REGDATA effectiveDate() const;
  bool dayFilePath(const REGDATA& date, char* path) const;
  void closeDayFile();
  bool formRegisterFolder();
  // Checks the day file from the validated offset; logs the first invalid line.
  ValidationResult checkDayFile();
  void repairExistingDayFile();
  bool prepareTarget(char* targetFolder);
  bool copyDayFile(const char* name, const char* targetFolder);

  LogFormat& format_;
  const bool mirror_;

  KXHANDLE dayFile_ = 0;
  bool tailChecked_ = false;
  std::uint32_t register_ = 0;
  std::uint32_t secondNumber_ = 0;
  KXRFCONTEXT* context_ = nullptr;
  REGDATA workingDate_{};  // year 0: today
  char logFolder_[256] = "";
  char transferFolder_[256] = "";
  char registerName_[32] = "";
  char registerFolder_[kPathRoom] = "";  // full, with a trailing backslash
  const char* extension_ = ".log";
  REGDATA dayFileDate_{};
  REGDATA lastTransferred_{};
  REGDATA transferLimit_{};
  REGHORA lastRecordTime_{};
  bool secondFolderMade_ = false;
  bool transferDone_ = false;
  std::uint32_t validatedOffset_ = 0;
  AppendBuffer lines_;
};

}  // namespace kx::oplog
