// The call log, "\tmp\SC5000.txt" on the current drive. POSIX has no current
// drive: there it is drive C:, which the platform maps (KX_DRIVE_C).
#include <cstdio>
#include <string>

#include "eepad.h"
#include "kx/eepadlib/scramble.h"
#include "kx/platform/clock.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::eepad {
namespace {

std::string currentDrive() {
  std::string full;
  if (kx::platform::fullPathName(".", &full) && full.size() >= 2 && full[1] == ':') {
    return full.substr(0, 2);
  }
  return "C:";
}

}  // namespace

bool writeCallLog(const char* function, std::int32_t result) {
  namespace p = kx::platform;
  const std::string path = currentDrive() + "\\tmp\\SC5000.txt";
  const p::FileHandle file = p::openFile(
      path.c_str(), p::kAccessAppend, p::kShareRead | p::kShareWrite, p::Disposition::kOpenAlways);
  if (file == p::kInvalidFile) return false;
  const p::CalendarTime now = p::localTime();
  char line[96];
  std::snprintf(line, sizeof line, "%02d%02d%02d %02d%02d%02d %20s %8d", now.day, now.month,
                now.year % 100, now.hour, now.minute, now.second, function,
                static_cast<int>(result));
  const std::string stored = scrambleLogLine(line) + "\r\n";
  std::uint32_t done = 0;
  p::writeFile(file, stored.data(), static_cast<std::uint32_t>(stored.size()), &done);
  p::closeFile(file);
  return true;
}

}  // namespace kx::eepad
