// Names the platform hands out: full paths, the temporary folder, the system's
// part of temporary file names (the rest is common/temp_name.cpp) and the
// folder of a loaded module.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "temp_name_native.h"
#include "windows_path.h"

namespace kx::platform {
namespace {

bool endsInSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

}  // namespace

bool fullPathName(const char* path, std::string* full) {
  posix::WindowsPath parsed;
  if (!posix::absoluteWindowsPath(path, &parsed)) return false;
  *full = posix::formatWindowsPath(parsed);
  return true;
}

std::string tempPath() {
  const char* value = std::getenv("TMP");
  if (value == nullptr || *value == '\0') value = std::getenv("TEMP");
  if (value == nullptr || *value == '\0') value = "/tmp";
  std::string folder;
  if (value[0] == '/' || !fullPathName(value, &folder)) folder = windowsForm(value);
  if (!endsInSeparator(folder)) folder.push_back('\\');
  return folder;
}

std::string windowsFolder() {
  const char* value = std::getenv("KX_WINDIR");
  if (value == nullptr || *value == '\0') return "C:\\Windows\\";
  std::string folder;
  if (value[0] == '/' || !fullPathName(value, &folder)) folder = windowsForm(value);
  if (!endsInSeparator(folder)) folder.push_back('\\');
  return folder;
}

namespace detail {

unsigned temporarySeed() {
  static std::atomic<unsigned> calls{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<unsigned>(ts.tv_nsec / 1000) ^
         (static_cast<unsigned>(getpid()) * 2654435761u) ^ (calls.fetch_add(1) * 40503u);
}

bool createNewFile(const std::string& path) {
  std::string native;
  if (!nativePath(path.c_str(), &native)) return false;
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return posix::failErrno(errno, &native);
  close(fd);
  return true;
}

}  // namespace detail

std::string moduleFileName(const void* address) {
  Dl_info info{};
  std::string file;
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) file = info.dli_fname;
  // The main program is listed without a usable name.
  if (file.find('/') == std::string::npos) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string();
    file.assign(self, static_cast<std::size_t>(n));
  }
  std::unique_ptr<char, void (*)(void*)> real(realpath(file.c_str(), nullptr), std::free);
  if (real) file = real.get();
  const std::size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return windowsForm(file.substr(0, slash + 1));
}

}  // namespace kx::platform
