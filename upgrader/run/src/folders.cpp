/*
 * Helpers for folder paths and whole-file reads, built on the platform's file layer and holding no
 * state. makeFolders leans on folderExists both to skip levels already there and to confirm its
 * result.
 */
#include "kx/upgrader/folders.h"

#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::upgrader {

namespace kp = kx::platform;

// An empty path stays empty rather than becoming "\", which would mean the root. If the full path
// cannot be had, the given text is used.
std::string normalisedFolder(const std::string& folder) {
  if (folder.empty()) return {};
  std::string full;
  if (!kp::fullPathName(folder.c_str(), &full)) full = folder;
  if (full.back() != '\\' && full.back() != '/') full += '\\';
  return full;
}

bool folderExists(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const std::uint32_t attributes = kp::fileAttributes(path.c_str());
  return attributes != kp::kInvalidAttributes && (attributes & kp::kAttrDirectory) != 0;
}

bool makeFolders(const std::string& folder) {
  if (folderExists(folder)) return true;
  // Every level from the top; a drive or share prefix is never created.
  std::size_t start = 0;
  if (folder.size() >= 2 && folder[1] == ':') {
    start = 2;
  } else if (folder.rfind("\\\\", 0) == 0) {
    start = folder.find('\\', 2);
    start = start == std::string::npos ? folder.size() : folder.find('\\', start + 1);
    if (start == std::string::npos) start = folder.size();
  }
  // For "C:\a\b\" the cuts give "C:", which is skipped, then "C:\a", "C:\a\b" and last the whole
  // text. Running up to the size itself covers a path without a final separator.
  for (std::size_t at = start; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '\\' && folder[at] != '/') continue;
    const std::string level = folder.substr(0, at);
    if (level.empty() || level.back() == ':' || folderExists(level)) continue;
    // A failed creation is forgiven if the folder is there now, as when another process made it in
    // between.
    if (!kp::createDirectory(level.c_str()) && !folderExists(level)) return false;
  }
  return folderExists(folder);
}

// False on a failed open, a failed read or more than limit bytes; a file of exactly limit bytes
// passes. After an overrun *bytes keeps what was read, up to one buffer past the limit, and
// signedBytes relies on that to name the cause.
bool readWholeFile(const std::string& path, std::string* bytes, std::uint64_t limit) {
  const kp::FileHandle h =
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting);
  if (h == kp::kInvalidFile) return false;
  bytes->clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    std::uint32_t done = 0;
    if (!kp::readFile(h, buffer, sizeof buffer, &done)) {
      ok = false;
      break;
    }
    if (done == 0) break;
    bytes->append(buffer, done);
    if (bytes->size() > limit) {
      ok = false;
      break;
    }
  }
  kp::closeFile(h);
  return ok;
}

}  // namespace kx::upgrader
