/*
 * Gives a test its own folder on disk, created by the constructor and removed with its contents by
 * the destructor. The other methods take names relative to that folder and turn them into native
 * paths for file access, or into backslash paths for code that expects the Windows form.
 */
#include "kx/testing/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kx::testing {
namespace {

std::string windowsForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

TempFolder::TempFolder() {
  // The counter separates folders within a process, and the random run number separates processes.
  static std::atomic<unsigned> counter{0};
  static const unsigned run = std::random_device{}();
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    // create_directory fails on a name in use, so two runs never share a folder.
    const auto candidate =
        base / ("kx-test-" + std::to_string(run) + "-" + std::to_string(counter.fetch_add(1)));
    if (std::filesystem::create_directory(candidate)) {
      native_ = candidate.string();
      return;
    }
  }
}

TempFolder::~TempFolder() {
  // The error_code overloads keep a failed clean-up from throwing out of the destructor.
  std::error_code ignored;
  // Tests may leave read-only files behind; the folder is ours to clear.
  std::filesystem::permissions(native_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(native_, ignored);
}

// Ends in a backslash, which windowsPath() relies on when it appends a name.
std::string TempFolder::windows() const { return windowsForm(native_) + "\\"; }

std::string TempFolder::nativePath(std::string_view name) const {
  return native_ + "/" + std::string(name);
}

std::string TempFolder::windowsPath(std::string_view name) const {
  return windows() + windowsForm(std::string(name));
}

bool TempFolder::exists(std::string_view name) const {
  return std::filesystem::exists(nativePath(name));
}

// A file that cannot be opened reads as an empty string, so use exists() to tell the two apart.
std::string TempFolder::read(std::string_view name) const {
  std::ifstream in(nativePath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(nativePath(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches errors that appear only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + nativePath(name));
}

void TempFolder::makeFolder(std::string_view name) const {
  std::filesystem::create_directories(nativePath(name));
}

std::vector<std::string> TempFolder::names(std::string_view subfolder) const {
  std::vector<std::string> result;
  const std::string folder = subfolder.empty() ? native_ : nativePath(subfolder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    result.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting makes the result comparable.
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace kx::testing
