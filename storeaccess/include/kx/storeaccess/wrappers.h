// The lowest layer of the store-access library: files, profiles, folders,
// paths, formatting and file search with exactly defined results, over the
// platform layer. Compiled into every deliverable that needs it (each has its
// own copy, and so its own search states and allocation count).
//
// Paths are Windows paths (full or relative); handles are the platform's
// native file handles. Nothing here is locked: each module calls from one thread.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "kx/storeaccess/memory.h"

// A native file handle. Its value always fits in 32 bits, so records that keep
// handles in 32-bit fields may hold one; 0 means "no handle".
using KXHANDLE = std::uintptr_t;

// Open modes (a bit set).
inline constexpr int RFOPEN_WRITE = 1;      // write access
inline constexpr int RFOPEN_READ = 2;       // read access
inline constexpr int RFOPEN_DENYWRITE = 4;  // others may not write (else write is shared)
inline constexpr int RFOPEN_DENYREAD = 8;   // others may not read (else read is shared)

// Open and create results.
inline constexpr int RFERR_GENERIC = -1;   // any other failure
inline constexpr int RFERR_ACCESS = -2;    // denied, write-protected, shared, locked, busy
inline constexpr int RFERR_NOTFOUND = -3;  // file or path not found

#pragma pack(push, 1)
// A file time field by field, in UTC as the platform keeps it.
struct RFFILETIME {
  std::uint16_t day;
  std::uint16_t month;
  std::uint16_t year;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t milliseconds;
};

// One entry of a file search. The last field identifies the search that
// belongs to the record (0: none open). It is a 32-bit number on every
// target, not a pointer: FileFindFirst registers the search state under it, so
// the record keeps its 158 bytes on 64-bit hosts too.
struct RFFINDDATA {
  char name[128];  // no folder; at most 127 characters kept, NUL-terminated
  std::uint32_t sizeLow;
  std::uint32_t sizeHigh;
  std::uint32_t attributes;  // 1 read-only, 2 hidden, 4 system, 0x10 folder, 0x20 archive
  RFFILETIME lastWrite;
  std::uint32_t search;
};
#pragma pack(pop)

static_assert(sizeof(RFFILETIME) == 14);
static_assert(offsetof(RFFILETIME, year) == 4 && offsetof(RFFILETIME, milliseconds) == 12);
static_assert(sizeof(RFFINDDATA) == 158);
static_assert(offsetof(RFFINDDATA, sizeLow) == 128 && offsetof(RFFINDDATA, sizeHigh) == 132);
static_assert(offsetof(RFFINDDATA, attributes) == 136 && offsetof(RFFINDDATA, lastWrite) == 140);
static_assert(offsetof(RFFINDDATA, search) == 154);

// Formatting. StrPrintf has no bound (the caller guarantees room) and stays
// for existing callers only; new code uses StrPrintfN, which cuts a text that
// does not fit at size - 1 characters, terminates it and returns -1.
int StrPrintf(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int StrPrintfN(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int StrVPrintfN(char* out, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Files. Open/create return 0 and the handle, or an RFERR_* code: for
// RFERR_ACCESS and RFERR_NOTFOUND *handle is left as it was, for
// RFERR_GENERIC it is set to 0. `create` 1 creates or empties.
int FileOpenOrCreate(int create, KXHANDLE* handle, const char* path, int mode);
int FileOpen(const char* path, int mode, KXHANDLE* handle);
int FileCreate(const char* path, KXHANDLE* handle);  // mode 3, emptying an existing file
int FileClose(KXHANDLE handle);
int FileWrite(KXHANDLE handle, const void* data, std::uint32_t length);       // 1: all written
std::uint32_t FileRead(KXHANDLE handle, void* buffer, std::uint32_t length);  // 0: end or failure
// 32-bit positions only; -1 on failure. method: 0 start, 1 current, 2 end.
std::int32_t FileSeek(KXHANDLE handle, std::int32_t distance, int method);
std::int32_t FileTell(KXHANDLE handle);
std::int32_t FileSize(KXHANDLE handle);  // low 32 bits; -1 on failure
int FileTruncate(KXHANDLE handle, std::int32_t position);
int FileFlush(KXHANDLE handle);
int FileExists(const char* path);  // 1 for a file or folder
int FileDelete(const char* path);
int FileRename(const char* oldPath, const char* newPath);  // never replaces
// A fresh name in the temporary folder; the buffer holds an empty text when
// no name could be made or the name does not fit in `size`.
char* TempFileName(const char* prefix, char* buffer, std::size_t size);
int FileGetTime(KXHANDLE handle, RFFILETIME* time);
int FileSetTime(KXHANDLE handle, const RFFILETIME* time);
int FileSetTimeByName(const char* path, const RFFILETIME* time);
// Copies through "<target>.$$$", which then replaces the target in one step:
// the target is always either the old file or the whole new one. 1 or 0.
int FileCopy(const char* source, const char* target);

// Profiles: the platform's private-profile calls, arguments unchanged.
std::uint32_t ProfGetString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, std::uint32_t size, const char* fileName);
int ProfWriteString(const char* section, const char* key, const char* value, const char* fileName);

// Folders and paths.
int DirCreate(const char* path);  // one level
int DirRemove(const char* path);  // empty folders only
void PathAddSlash(char* path);    // the caller leaves room for one more character
int PathDirLen(const char* path);
// Room for 256 bytes: the full form with a trailing backslash, or an empty
// text when that does not fit.
inline constexpr std::size_t kPathFullDirRoom = 256;
char* PathFullDir(char* path);
char* TempDir(char* buffer, std::size_t size);  // empty text when it does not fit

// File search. flags bit 0 clear skips read-only entries.
int FileFindFirst(const char* pattern, int flags, RFFINDDATA* data);
int FileFindNext(RFFINDDATA* data);
void FileFindClose(RFFINDDATA* data);
