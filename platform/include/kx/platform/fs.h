// File-system operations with Windows semantics: attributes, delete, rename,
// directories, full paths, temporary names and wildcard search.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kx/platform/file.h"

namespace kx::platform {

enum Attribute : std::uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
};
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// GetFileAttributes: kInvalidAttributes (and lastError) when absent.
std::uint32_t fileAttributes(const char* path);
bool setFileAttributes(const char* path, std::uint32_t attributes);

// Leaves only the current user able to open the file (POSIX: mode 0600;
// Windows: a protected DACL with one entry, the user of this process).
bool restrictToOwner(const char* path);

// DeleteFile: fails with kErrSharingViolation while the file is open.
bool deleteFile(const char* path);
// MoveFile: never replaces an existing target (kErrAlreadyExists).
bool moveFile(const char* from, const char* to);
// Replaces `target` by `source` in one atomic step (the target may be absent).
bool replaceFile(const char* source, const char* target);

bool createDirectory(const char* path);
// Makes the folder's entries (files created, renamed or deleted in it) reach
// the disk. Windows journals them itself and answers true.
bool flushDirectory(const char* path);
bool removeDirectory(const char* path);

// GetFullPathName: resolves against the current directory, removes "." and
// "..", keeps the Windows form. Returns false when the path cannot be resolved.
bool fullPathName(const char* path, std::string* full);
// GetTempPath: the temporary folder, ending in a backslash. POSIX: $TMP, else
// $TEMP, else /tmp, a native folder given in Windows form ("\tmp\").
std::string tempPath();
// GetWindowsDirectory: the Windows folder, ending in a backslash. POSIX: the
// folder named by $KX_WINDIR (native or Windows form), else "C:\Windows\"
// (so under the folder that drive C: maps to).
std::string windowsFolder();
// GetTempFileName with unique 0: creates an empty, new file "<dir>\<prefix>XXXX.tmp"
// exclusively and returns its name; false when none could be created.
bool tempFileName(const char* directory, const char* prefix, std::string* name);
// The folder that holds the executable or shared object containing `address`,
// ending in a backslash, in Windows form as the platform reports it.
std::string moduleFileName(const void* address);

// One entry of a wildcard search (WIN32_FIND_DATA without 8.3 names).
struct FindEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t attributes = 0;
  CalendarTime lastWrite;  // UTC
};

// FindFirstFile/FindNextFile/FindClose with Windows wildcard rules
// ('*', '?', "*.*", case-blind). "." and ".." are listed for directories.
class FileFinder {
 public:
  virtual ~FileFinder() = default;
  // The next entry; false (lastError kErrNoMoreFiles) at the end.
  virtual bool next(FindEntry* entry) = 0;
};
// Starts a search and yields its first entry; null (lastError set) when nothing matches.
std::unique_ptr<FileFinder> findFirst(const char* pattern, FindEntry* first);

// Windows wildcard match of one name (exposed for tests and callers that filter).
bool wildcardMatch(const char* pattern, const char* name);

}  // namespace kx::platform
