// Operations on files by name: existence, delete, rename, temporary names and
// last-write times.
#include <cstring>
#include <string>

#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace platform = kx::platform;

namespace {
// The longest temporary folder a name is made in; a longer one is refused
// rather than cut, which would name another folder.
constexpr std::size_t kTempDirMax = 247;
}  // namespace

int FileExists(const char* path) {
  return platform::fileAttributes(path) != platform::kInvalidAttributes ? 1 : 0;
}

int FileDelete(const char* path) { return platform::deleteFile(path) ? 1 : 0; }

int FileRename(const char* oldPath, const char* newPath) {
  return platform::moveFile(oldPath, newPath) ? 1 : 0;
}

char* TempFileName(const char* prefix, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  const std::string folder = platform::tempPath();
  if (folder.size() > kTempDirMax) return buffer;
  std::string name;
  if (!platform::tempFileName(folder.c_str(), prefix, &name)) return buffer;
  platform::deleteFile(name.c_str());
  // A cut name would be another file's name: give none instead.
  if (name.size() < size) std::memcpy(buffer, name.c_str(), name.size() + 1);
  return buffer;
}

int FileGetTime(KXHANDLE handle, RFFILETIME* time) {
  platform::CalendarTime utc;
  if (time == nullptr || !platform::fileLastWriteTime(handle, &utc)) return 0;
  time->day = utc.day;
  time->month = utc.month;
  time->year = utc.year;
  time->hour = utc.hour;
  time->minute = utc.minute;
  time->second = utc.second;
  time->milliseconds = utc.milliseconds;
  return 1;
}

int FileSetTime(KXHANDLE handle, const RFFILETIME* time) {
  if (time == nullptr) return 0;
  platform::CalendarTime utc;
  utc.day = time->day;
  utc.month = time->month;
  utc.year = time->year;
  utc.hour = time->hour;
  utc.minute = time->minute;
  utc.second = time->second;
  utc.milliseconds = time->milliseconds;
  return platform::setFileLastWriteTime(handle, utc) ? 1 : 0;
}

int FileSetTimeByName(const char* path, const RFFILETIME* time) {
  KXHANDLE handle = 0;
  if (FileOpen(path, RFOPEN_READ | RFOPEN_WRITE, &handle) != 0) return 0;
  const int result = FileSetTime(handle, time);
  FileClose(handle);
  return result;
}
