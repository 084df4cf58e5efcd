// What the benchmarks that set a figure against an anchor share: a scratch
// folder on the disk a shop's files live on (never a memory file system), and
// the wall clock both sides are timed with.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "kx/platform/path.h"

namespace kx::bench {

// Seconds on the steady clock: differences of two readings are wall time.
inline double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where scratch folders go: KX_BENCH_DISK_DIR, else the working folder.
inline std::filesystem::path diskBase() {
  const char* chosen = std::getenv("KX_BENCH_DISK_DIR");
  return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                              : std::filesystem::current_path();
}

// A fresh folder below diskBase(), removed with all it holds at the end.
class DiskFolder {
 public:
  explicit DiskFolder(const std::string& purpose) {
    native_ = diskBase() / ("kxbench-" + purpose + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(native_);
    windows_ = kx::platform::windowsForm(native_.string());
    if (windows_.empty() || windows_.back() != '\\') windows_ += '\\';
  }
  ~DiskFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(native_, ignored);
  }
  DiskFolder(const DiskFolder&) = delete;
  DiskFolder& operator=(const DiskFolder&) = delete;

  const std::filesystem::path& native() const { return native_; }
  // The folder's Windows name, with its trailing backslash.
  const std::string& windows() const { return windows_; }
  // A file or folder below it: `name` with '/' between its parts.
  std::string nativePath(const std::string& name) const { return (native_ / name).string(); }
  std::string windowsPath(const std::string& name) const {
    std::string path = windows_ + name;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
  }
  void makeFolder(const std::string& name) const {
    std::filesystem::create_directories(native_ / name);
  }

 private:
  std::filesystem::path native_;
  std::string windows_;
};

}  // namespace kx::bench
