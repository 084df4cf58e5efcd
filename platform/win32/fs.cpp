#include "kx/platform/fs.h"

#include <string>
#include <vector>

#include "file_faults.h"
#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "kx/platform/win32/win.h"
#include "temp_name_native.h"
// win.h first: aclapi.h needs the Windows types.
#include <aclapi.h>

namespace kx::platform {
namespace {

// Runs a Windows call that fills a character buffer and answers the length it
// needs when the buffer is short (GetFullPathName, GetTempPath).
template <typename Call>
bool fillString(std::string* out, Call call) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      *out = std::move(buffer);
      return true;
    }
    buffer.assign(length + 1, '\0');
  }
}

}  // namespace

std::uint32_t fileAttributes(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return kInvalidAttributes;
  return GetFileAttributesA(native.c_str());
}

bool setFileAttributes(const char* path, std::uint32_t attributes) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  return SetFileAttributesA(native.c_str(), attributes) != 0;
}

bool restrictToOwner(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool got = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!got) return false;
  PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  std::vector<unsigned char> aclBytes(aclSize);
  PACL acl = reinterpret_cast<PACL>(aclBytes.data());
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid)) {
    return false;
  }
  std::vector<char> name(native.begin(), native.end());
  name.push_back('\0');
  return SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

bool deleteFile(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  return DeleteFileA(native.c_str()) != 0;
}

bool moveFile(const char* from, const char* to) {
  std::string source, target;
  if (!nativePath(from, &source) || !nativePath(to, &target)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRename, from, 0)) {
    setLastError(fault);
    return false;
  }
  return MoveFileA(source.c_str(), target.c_str()) != 0;
}

// A rename over the target is one step on NTFS; write-through makes it
// reach the disk before the call answers. Windows refuses a read-only target
// or a folder; asking first keeps that true where the process can override
// file modes (wine run by root).
bool replaceFile(const char* source, const char* target) {
  std::string from, to;
  if (!nativePath(source, &from) || !nativePath(target, &to)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRename, source, 0)) {
    setLastError(fault);
    return false;
  }
  const DWORD targetAttributes = GetFileAttributesA(to.c_str());
  if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
      (targetAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    setLastError(kErrAccessDenied);
    return false;
  }
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool createDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  return CreateDirectoryA(native.c_str(), nullptr) != 0;
}

bool flushDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileFlush, path, 0)) {
    setLastError(fault);
    return false;
  }
  // NTFS journals a folder's entries and replacements are written through,
  // so a folder needs no flush of its own; but it must be there.
  const DWORD attributes = GetFileAttributesA(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    setLastError(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

bool removeDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  return RemoveDirectoryA(native.c_str()) != 0;
}

bool fullPathName(const char* path, std::string* full) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  return fillString(full, [&](DWORD size, char* buffer) {
    return GetFullPathNameA(native.c_str(), size, buffer, nullptr);
  });
}

std::string tempPath() {
  std::string path;
  if (!fillString(&path, [](DWORD size, char* buffer) { return GetTempPathA(size, buffer); })) {
    return std::string();
  }
  return path;
}

std::string windowsFolder() {
  std::string path;
  if (!fillString(&path,
                  [](DWORD size, char* buffer) { return GetWindowsDirectoryA(buffer, size); })) {
    return std::string();
  }
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  return path;
}

namespace detail {

unsigned temporarySeed() {
  static LONG calls = 0;
  return GetTickCount() ^ (GetCurrentProcessId() * 2654435761u) ^
         (static_cast<unsigned>(InterlockedIncrement(&calls)) * 40503u);
}

bool createNewFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace detail

std::string moduleFileName(const void* address) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module) == 0) {
    return std::string();
  }
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::string();
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.assign(name.size() * 2, '\0');
  }
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace kx::platform
