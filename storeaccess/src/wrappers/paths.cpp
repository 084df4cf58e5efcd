// Folders and path texts.
#include <cstring>
#include <string>

#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace platform = kx::platform;

namespace {

// Copies `text` when it fits in `size` bytes with its NUL, else leaves an
// empty text: a cut path would name another file or folder.
char* copyWhole(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  } else {
    buffer[0] = '\0';
  }
  return buffer;
}

}  // namespace

int DirCreate(const char* path) { return platform::createDirectory(path) ? 1 : 0; }

int DirRemove(const char* path) { return platform::removeDirectory(path) ? 1 : 0; }

void PathAddSlash(char* path) {
  if (path == nullptr) return;
  const std::size_t length = std::strlen(path);
  if (length == 0 || path[length - 1] == '\\') return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

int PathDirLen(const char* path) {
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '\\');
  return slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
}

char* PathFullDir(char* path) {
  if (path == nullptr) return path;
  const std::string given(path, strnlen(path, kPathFullDirRoom - 1));
  std::string full;
  if (!platform::fullPathName(given.c_str(), &full)) full = given;
  if (full.empty() || full.back() != '\\') full.push_back('\\');
  return copyWhole(full, path, kPathFullDirRoom);
}

char* TempDir(char* buffer, std::size_t size) {
  std::string folder = platform::tempPath();
  if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
  return copyWhole(folder, buffer, size);
}
