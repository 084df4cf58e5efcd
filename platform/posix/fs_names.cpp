// Names the platform hands out: full paths, the temporary folder, temporary
// file names and the folder of a loaded module.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "windows_path.h"

namespace kx::platform {
namespace {

using posix::fail;

bool endsInSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// Where to start probing for a free temporary name: differs between
// processes and between calls, like the time-based number Windows takes.
unsigned temporarySeed() {
  static std::atomic<unsigned> calls{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<unsigned>(ts.tv_nsec / 1000) ^
         (static_cast<unsigned>(getpid()) * 2654435761u) ^ (calls.fetch_add(1) * 40503u);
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

bool tempFileName(const char* directory, const char* prefix, std::string* name) {
  if (directory == nullptr || name == nullptr) return fail(kErrInvalidParameter);
  std::string native;
  if (!nativePath(directory, &native)) return false;
  struct stat st {};
  if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(kErrDirectory);

  std::string folder(directory);
  if (!endsInSeparator(folder)) folder.push_back('\\');
  const std::string start = folder + std::string(prefix != nullptr ? prefix : "").substr(0, 3);
  const unsigned seed = temporarySeed();
  for (unsigned i = 0; i < 0xFFFFu; ++i) {
    const unsigned unique = (seed + i) % 0xFFFFu + 1;  // 1..FFFF: 0 means "do not create"
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unique);
    const std::string candidate = start + hex + ".tmp";
    if (candidate.size() > posix::kMaxPathChars) return fail(kErrFilenameExcedRange);
    std::string nativeCandidate;
    if (!nativePath(candidate.c_str(), &nativeCandidate)) return false;
    const int fd = open(nativeCandidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      *name = candidate;
      return true;
    }
    if (errno != EEXIST) return posix::failErrno(errno, &nativeCandidate);
  }
  return fail(kErrFileExists);
}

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
