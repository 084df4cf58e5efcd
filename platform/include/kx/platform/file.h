// Files with Windows semantics: access and share modes, handles, positions.
//
// A conflicting open fails with kErrSharingViolation exactly where Windows
// would fail it (also between processes); an open file can be neither deleted
// nor renamed. Paths are Windows paths (see path.h for how they resolve).
#pragma once
#include <cstdint>

namespace kx::platform {

// An opaque native handle. kInvalidFile marks "no handle".
using FileHandle = std::uintptr_t;
inline constexpr FileHandle kInvalidFile = ~FileHandle{0};

// kAccessAppend: write access where every write goes to the end of the file
// in one step, whoever else writes it (FILE_APPEND_DATA alone; O_APPEND).
// Use it instead of kAccessWrite, not with it.
enum Access : std::uint32_t {
  kAccessNone = 0,
  kAccessRead = 1,
  kAccessWrite = 2,
  kAccessAppend = 4,
};
enum Share : std::uint32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

enum class Disposition {
  kCreateNew,         // fails with kErrFileExists when present
  kCreateAlways,      // creates or empties
  kOpenExisting,      // fails with kErrFileNotFound when absent
  kOpenAlways,        // opens or creates
  kTruncateExisting,  // opens and empties; fails when absent
};

// CreateFile. On failure returns kInvalidFile and sets lastError().
FileHandle openFile(const char* path, std::uint32_t access, std::uint32_t share,
                    Disposition disposition);
bool closeFile(FileHandle h);

// ReadFile/WriteFile: false on failure; *done holds the bytes moved.
bool readFile(FileHandle h, void* buffer, std::uint32_t length, std::uint32_t* done);
bool writeFile(FileHandle h, const void* data, std::uint32_t length, std::uint32_t* done);

// A read or write at `offset` in one call (pread/pwrite; ReadFile/WriteFile
// with an OVERLAPPED offset), for callers that would otherwise seek before
// every page or record. Reading at or past the end succeeds with *done 0.
// Callers must not rely on the handle's position afterwards: POSIX leaves it,
// Windows moves it past the bytes moved. A test's injected seek fault fails
// the call as it would fail the seek it replaces, then its read or write fault.
// On an appending handle a write still goes to the end.
bool readFileAt(FileHandle h, void* buffer, std::uint32_t length, std::uint64_t offset,
                std::uint32_t* done);
bool writeFileAt(FileHandle h, const void* data, std::uint32_t length, std::uint64_t offset,
                 std::uint32_t* done);

// SetFilePointerEx. method: 0 begin, 1 current, 2 end. A negative resulting
// position fails with kErrInvalidParameter (Windows' ERROR_NEGATIVE_SEEK maps there).
bool seekFile(FileHandle h, std::int64_t distance, int method, std::int64_t* newPosition);
bool fileSize(FileHandle h, std::uint64_t* size);
bool setEndOfFile(FileHandle h);
bool flushFile(FileHandle h);

// Calendar time in UTC, field by field (SYSTEMTIME without the weekday).
struct CalendarTime {
  std::uint16_t year = 0, month = 0, day = 0;
  std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
  std::uint16_t dayOfWeek = 0;  // 0 Sunday; filled by readers, ignored by writers
};

bool fileLastWriteTime(FileHandle h, CalendarTime* utc);
bool setFileLastWriteTime(FileHandle h, const CalendarTime& utc);

}  // namespace kx::platform
