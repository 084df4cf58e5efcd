#include "copy_commit.h"

#include <set>

#include "connection.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"
#include "trace.h"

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

std::string upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  }
  return text;
}

// A path's folder (through its last backslash) and its file name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A folder as the file system names it, with a trailing backslash, in
// capitals: two spellings of one folder compare equal.
std::string fullFolder(const std::string& folder) {
  std::string full;
  if (!platform::fullPathName(folder.empty() ? "." : folder.c_str(), &full)) return "";
  if (full.empty() || full.back() != '\\') full += '\\';
  return upper(full);
}

// A name a table or index file of the folder can have: no folder, drive or
// stream in it, no control character, at most a name and an extension.
bool plainFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength + 4 || name == "." || name == "..") {
    return false;
  }
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

// The extension of a name, in capitals ("" for none).
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? "" : upper(name.substr(dot));
}

}  // namespace

bool namesOwnFiles(const Replacements& replacements, const std::string& tablePath) {
  if (replacements.empty() || replacements.size() > 1 + kMaxIndexes) return false;
  const auto [tableFolder, tableName] = splitPath(tablePath);
  const std::string folder = fullFolder(tableFolder);
  if (folder.empty()) return false;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const auto& [temporary, target] = replacements[i];
    const auto [targetFolder, name] = splitPath(target);
    if (!plainFileName(name) || fullFolder(targetFolder) != folder) return false;
    // Each target is replaced by its own copy, never by another file.
    if (temporary != target + ".$$$") return false;
    const bool isTable = upper(name) == upper(tableName);
    // The table's file first; after it, index files: no table, list,
    // marker, journal, backup or temporary copy.
    if (isTable != (i == 0)) return false;
    if (i > 0) {
      const std::string extension = extensionOf(name);
      for (const char* side : {".DAT", ".CPL", ".IXM", ".PKJ", ".BAK", ".$$$"}) {
        if (extension == side) return false;
      }
    }
    if (!seen.insert(upper(name)).second || !seen.insert(upper(name) + ".$$$").second) {
      return false;
    }
  }
  return true;
}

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

bool rollForward(const std::string& listPath, const std::string& tablePath, bool mayRemove) {
  if (FileExists(listPath.c_str()) != 1) return true;
  Replacements list;
  if (readList(listPath, &list)) {
    if (!namesOwnFiles(list, tablePath)) {
      // Not what a copy of this table writes (damaged, made by hand, or
      // brought with a folder restored elsewhere): replacing what it names
      // could move or overwrite any file. The table opens as it is.
      traceLine(("Lista de copia ignorada: " + listPath).c_str());
      if (mayRemove) FileDelete(listPath.c_str());
      return true;
    }
    if (!replaceAll(list)) return false;
  }
  // A list cut while it was written was never acted on: the targets are
  // the old set, whole.
  FileDelete(listPath.c_str());
  return true;
}

}  // namespace kx::kxdb
