// The Windows headers as the Win32 backend uses them, and the conversions
// between Windows' records and the platform's.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "kx/platform/file.h"

namespace kx::platform::win32 {

inline HANDLE toHandle(FileHandle h) { return reinterpret_cast<HANDLE>(h); }
inline FileHandle fromHandle(HANDLE h) { return reinterpret_cast<FileHandle>(h); }

// True when `path` names an existing file (not a folder) marked read-only.
inline bool isReadOnlyFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

inline CalendarTime fromSystemTime(const SYSTEMTIME& st) {
  CalendarTime c;
  c.year = st.wYear;
  c.month = st.wMonth;
  c.day = st.wDay;
  c.hour = st.wHour;
  c.minute = st.wMinute;
  c.second = st.wSecond;
  c.milliseconds = st.wMilliseconds;
  c.dayOfWeek = st.wDayOfWeek;
  return c;
}

inline SYSTEMTIME toSystemTime(const CalendarTime& c) {
  SYSTEMTIME st{};
  st.wYear = c.year;
  st.wMonth = c.month;
  st.wDay = c.day;
  st.wHour = c.hour;
  st.wMinute = c.minute;
  st.wSecond = c.second;
  st.wMilliseconds = c.milliseconds;
  st.wDayOfWeek = c.dayOfWeek;
  return st;
}

}  // namespace kx::platform::win32
