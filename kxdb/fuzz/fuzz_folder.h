// A folder of its own for one fuzzing process, removed at exit. Kept apart
// from the test kit so a fuzzer compiles the library and nothing else.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace kx::kxdb::fuzz {

class FuzzFolder {
 public:
  FuzzFolder() {
    const auto base = std::filesystem::temp_directory_path();
    // A name of its own: fuzzing processes may run side by side.
    const unsigned run = std::random_device{}();
    for (unsigned n = 0;; ++n) {
      const auto candidate = base / ("kxdb-fuzz-" + std::to_string(run) + "-" + std::to_string(n));
      if (std::filesystem::create_directory(candidate)) {
        native_ = candidate.string();
        return;
      }
    }
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(native_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::string& native() const { return native_; }
  // The folder as the library takes it, with a trailing backslash.
  std::string windows() const {
    std::string path = native_;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path + "\\";
  }
  std::string windowsPath(std::string_view name) const { return windows() + std::string(name); }
  std::string read(std::string_view name) const {
    std::ifstream in(native_ + "/" + std::string(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(std::string_view name, const std::string& bytes) const {
    std::ofstream out(native_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::string native_;
};

inline FuzzFolder& folder() {
  static FuzzFolder instance;
  return instance;
}

inline void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  folder().write(name, std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace kx::kxdb::fuzz
