#include "kx/platform/path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "errno_map.h"
#include "folder_names.h"
#include "kx/platform/errors.h"
#include "windows_path.h"

namespace kx::platform {
namespace {

using posix::PathRoot;

std::string joinNative(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Walks down from `root`, taking each component as spelled when it exists and
// otherwise the entry that differs only in case. From the first component
// that exists in no spelling on, the rest is kept as given.
std::string resolveComponents(const std::string& root, const std::vector<std::string>& parts) {
  std::string exact = root;
  for (const std::string& part : parts) exact = joinNative(exact, part);
  struct stat st {};
  if (parts.empty() || lstat(exact.c_str(), &st) == 0) return exact;

  // Most often only the last name is missing (a file about to be made, a
  // temporary, a name deleted in passing): its folder, spelled as given,
  // stands, and only that one name needs a case-blind look.
  using posix::CaseBlindLookup;
  if (parts.size() > 1 && errno == ENOENT) {
    const std::string folder = exact.substr(0, exact.size() - parts.back().size() - 1);
    std::string match;
    switch (posix::findCaseBlind(folder, parts.back(), &match)) {
      case CaseBlindLookup::kFound:
        return joinNative(folder, match);
      case CaseBlindLookup::kAbsent:
        return exact;
      case CaseBlindLookup::kNoFolder:
        break;  // the folder itself needs the walk
    }
  }

  std::string current = root;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    const std::string candidate = joinNative(current, parts[i]);
    if (lstat(candidate.c_str(), &st) == 0) {
      current = candidate;
      continue;
    }
    std::string match;
    if (errno != ENOENT ||
        posix::findCaseBlind(current, parts[i], &match) != CaseBlindLookup::kFound) {
      break;
    }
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

bool libraryPath(const char* windowsPath, std::string* path) {
  return nativePath(windowsPath, path);
}

std::string windowsForm(const std::string& native) {
  std::string text = native;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace kx::platform
