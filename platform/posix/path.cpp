#include "kx/platform/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../common/case_blind.h"
#include "errno_map.h"
#include "kx/platform/errors.h"
#include "windows_path.h"

namespace kx::platform {
namespace {

using posix::PathRoot;

std::string joinNative(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The spellings of `name` that differ only in the case of its ASCII letters
// (the only names the case-blind comparison takes for it), each tried with
// lstat: false when there are too many to be cheaper than listing `folder`.
// Listing a large folder for every name looked up there made work on many
// files of one folder (an update installing thousands) grow with the square
// of their number.
bool probeCaseVariants(const std::string& folder, const std::string& name, std::string* match,
                       bool* found) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (isAsciiLetter(name[i])) letters.push_back(i);
  }
  struct stat st {};
  if (letters.size() >= 20 || stat(folder.c_str(), &st) != 0) return false;
  // A listing reads every entry (a few dozen bytes of the folder each) and
  // costs about a tenth of an lstat per entry.
  const std::uint64_t entries = static_cast<std::uint64_t>(st.st_size) / 32;
  const std::uint64_t variants = std::uint64_t{1} << letters.size();
  if (variants * 10 > entries) return false;
  *found = false;
  std::string candidate = name;
  for (std::uint64_t bits = 0; bits < variants; ++bits) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char c = name[letters[k]];
      const char lower = static_cast<char>(c | 0x20);
      candidate[letters[k]] = (bits >> k & 1) ? static_cast<char>(lower & ~0x20) : lower;
    }
    struct stat entry {};
    if (lstat(joinNative(folder, candidate).c_str(), &entry) != 0) continue;
    if (!*found || *match > candidate) *match = candidate;
    *found = true;
  }
  return true;
}

// Looks in `folder` for `name` spelled in another case. When several spellings
// exist, the smallest by bytes wins so the choice never depends on readdir order.
bool findCaseBlind(const std::string& folder, const std::string& name, std::string* match) {
  bool probed = false;
  if (probeCaseVariants(folder, name, match, &probed)) return probed;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir.get())) {
    if (compareCaseBlind(name, entry->d_name) != 0) continue;
    if (!found || *match > entry->d_name) *match = entry->d_name;
    found = true;
  }
  return found;
}

// Walks down from `root`, taking each component as spelled when it exists and
// otherwise the entry that differs only in case. From the first component
// that exists in no spelling on, the rest is kept as given.
std::string resolveComponents(const std::string& root, const std::vector<std::string>& parts) {
  std::string exact = root;
  for (const std::string& part : parts) exact = joinNative(exact, part);
  struct stat st {};
  if (parts.empty() || lstat(exact.c_str(), &st) == 0) return exact;

  std::string current = root;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    const std::string candidate = joinNative(current, parts[i]);
    if (lstat(candidate.c_str(), &st) == 0) {
      current = candidate;
      continue;
    }
    std::string match;
    if (errno != ENOENT || !findCaseBlind(current, parts[i], &match)) break;
    current = joinNative(current, match);
  }
  for (; i < parts.size(); ++i) current = joinNative(current, parts[i]);
  return current;
}

// The native folder a root maps to; false (lastError set) when it maps nowhere.
bool nativeRoot(const posix::WindowsPath& path, std::string* root) {
  const char* value = nullptr;
  switch (path.root) {
    case PathRoot::kRooted:
      *root = "/";
      return true;
    case PathRoot::kDrive: {
      const char letter = static_cast<char>(path.drive & ~0x20);  // upper case
      const std::string variable = std::string("KX_DRIVE_") + letter;
      value = std::getenv(variable.c_str());
      if (value == nullptr || *value == '\0') {
        if (letter != 'C') return posix::fail(kErrPathNotFound);
        value = "/";
      }
      break;
    }
    case PathRoot::kUnc:
      value = std::getenv("KX_UNC_ROOT");
      if (value == nullptr || *value == '\0') return posix::fail(kErrBadNetPath);
      break;
  }
  *root = value;
  while (root->size() > 1 && root->back() == '/') root->pop_back();
  return true;
}

}  // namespace

bool nativePath(const char* windowsPath, std::string* native) {
  posix::WindowsPath path;
  if (!posix::absoluteWindowsPath(windowsPath, &path)) return false;
  std::string root;
  if (!nativeRoot(path, &root)) return false;
  std::vector<std::string> parts;
  if (path.root == PathRoot::kUnc) {
    parts.push_back(path.server);
    parts.push_back(path.share);
  }
  parts.insert(parts.end(), path.parts.begin(), path.parts.end());
  *native = resolveComponents(root, parts);
  return true;
}

std::string windowsForm(const std::string& native) {
  std::string text = native;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace kx::platform
