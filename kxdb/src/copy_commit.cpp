#include "copy_commit.h"

#include "connection.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::kxdb {

namespace {

constexpr int kExclusiveMode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;

bool readList(const std::string& path, Replacements* list) {
  KXHANDLE file = 0;
  if (FileOpen(path.c_str(), RFOPEN_READ, &file) != 0) return false;
  std::string text;
  char buffer[1024];
  for (std::uint32_t got; (got = FileRead(file, buffer, sizeof buffer)) != 0;) {
    text.append(buffer, got);
    if (text.size() > 64 * 1024) break;
  }
  FileClose(file);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;  // cut while written: never acted on
    std::string line = text.substr(at, end - at);
    at = end + 2;
    std::size_t bar = line.find('|');
    if (bar == std::string::npos) return false;
    list->emplace_back(line.substr(0, bar), line.substr(bar + 1));
  }
  return true;
}

bool replaceAll(const Replacements& replacements) {
  bool all = true;
  for (const auto& [temporary, target] : replacements) {
    // Done already by an earlier, cut run.
    if (FileExists(temporary.c_str()) != 1) continue;
    if (!platform::replaceFile(temporary.c_str(), target.c_str())) all = false;
  }
  return all;
}

}  // namespace

std::string commitListFor(const std::string& tablePath) {
  std::size_t dot = tablePath.find_last_of(".\\");
  if (dot != std::string::npos && tablePath[dot] == '.') return tablePath.substr(0, dot) + ".cpl";
  return tablePath + ".cpl";
}

bool commitReplacements(const std::string& listPath, const Replacements& replacements) {
  std::string text;
  for (const auto& [temporary, target] : replacements) text += temporary + "|" + target + "\r\n";
  KXHANDLE file = 0;
  if (FileOpenOrCreate(1, &file, listPath.c_str(), kExclusiveMode) != 0) return false;
  bool written = FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size())) == 1 &&
                 FileFlush(file) == 1;
  FileClose(file);
  written = written && flushFolderOf(listPath);
  if (!written) {
    FileDelete(listPath.c_str());
    return false;
  }
  if (!replaceAll(replacements) || !flushFolderOf(listPath)) return false;
  FileDelete(listPath.c_str());
  return true;
}

bool rollForward(const std::string& listPath) {
  if (FileExists(listPath.c_str()) != 1) return true;
  Replacements list;
  if (readList(listPath, &list) && !replaceAll(list)) return false;
  // A list cut while it was written was never acted on: the targets are
  // the old set, whole.
  FileDelete(listPath.c_str());
  return true;
}

}  // namespace kx::kxdb
