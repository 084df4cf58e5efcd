#include "windows_path.h"

#include <unistd.h>

#include <cstring>

#include "../common/windows_names.h"
#include "errno_map.h"
#include "kx/platform/errors.h"

namespace kx::platform::posix {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::vector<std::string> splitComponents(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (isSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The current folder as components below the file-system root.
bool currentFolderParts(std::vector<std::string>* parts) {
  std::string buffer(4096, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return fail(kErrPathNotFound);
  buffer.resize(std::strlen(buffer.c_str()));
  *parts = splitComponents(buffer);
  return true;
}

// Takes "\\server\share" off the front of `rest`.
bool takeShare(std::string* rest, WindowsPath* out) {
  std::size_t i = 0;
  while (i < rest->size() && !isSeparator((*rest)[i])) out->server.push_back((*rest)[i++]);
  while (i < rest->size() && isSeparator((*rest)[i])) ++i;
  while (i < rest->size() && !isSeparator((*rest)[i])) out->share.push_back((*rest)[i++]);
  rest->erase(0, i);
  // A server or share spelled "." or ".." would step outside the share root.
  for (const std::string* name : {&out->server, &out->share}) {
    if (name->empty() || *name == "." || *name == "..") return fail(kErrBadNetPath);
    if (hasInvalidNameChar(*name, false)) return fail(kErrInvalidName);
  }
  return true;
}

}  // namespace

bool absoluteWindowsPath(const char* text, WindowsPath* out) {
  if (text == nullptr) return fail(kErrInvalidParameter);
  std::string rest(text);
  if (rest.empty()) return fail(kErrPathNotFound);
  if (rest.size() > kMaxPathChars) return fail(kErrFilenameExcedRange);

  *out = WindowsPath{};
  std::vector<std::string> base;
  const bool doubleLead = rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1]);
  if (doubleLead && rest.size() >= 4 && rest[2] == '?' && isSeparator(rest[3])) {
    // "\\?\X:\..." only switches off Win32 parsing; the name is what follows.
    rest.erase(0, 4);
    if (rest.size() >= 4 && (rest.compare(0, 3, "UNC") == 0) && isSeparator(rest[3])) {
      rest = "\\\\" + rest.substr(4);
    }
    return absoluteWindowsPath(rest.c_str(), out);
  }
  if (doubleLead && rest.size() >= 3 && rest[2] == '.' &&
      (rest.size() == 3 || isSeparator(rest[3]))) {
    return fail(kErrFileNotFound);  // the device namespace has nothing here
  }

  if (doubleLead) {
    out->root = PathRoot::kUnc;
    rest.erase(0, 2);
    if (!takeShare(&rest, out)) return false;
    out->belowShare = !rest.empty();
  } else if (rest.size() >= 2 && rest[1] == ':' && isAsciiLetter(rest[0])) {
    out->root = PathRoot::kDrive;
    out->drive = rest[0];
    rest.erase(0, 2);
  } else if (isSeparator(rest[0])) {
    out->root = PathRoot::kRooted;
  } else {
    out->root = PathRoot::kRooted;
    if (!currentFolderParts(&base)) return false;
  }

  out->trailingSeparator = !rest.empty() && isSeparator(rest.back());
  std::vector<std::string> parts = std::move(base);
  for (std::string& part : splitComponents(rest)) {
    if (hasInvalidNameChar(part, false)) return fail(kErrInvalidName);
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  out->parts = std::move(parts);
  return true;
}

std::string formatWindowsPath(const WindowsPath& path) {
  std::string text;
  switch (path.root) {
    case PathRoot::kDrive:
      text.push_back(path.drive);
      text += ":\\";
      break;
    case PathRoot::kUnc:
      text = "\\\\" + path.server + "\\" + path.share + "\\";
      break;
    case PathRoot::kRooted:
      text = "\\";
      break;
  }
  for (std::size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) text.push_back('\\');
    text += path.parts[i];
  }
  // The root's own backslash stays; a share root is shown without it only when
  // nothing followed the share ("\\srv\sh"), as GetFullPathName does.
  if (!path.parts.empty() && path.trailingSeparator) text.push_back('\\');
  if (path.parts.empty() && path.root == PathRoot::kUnc && !path.belowShare) {
    text.pop_back();
  }
  return text;
}

}  // namespace kx::platform::posix
