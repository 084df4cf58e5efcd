#include "crash_marker.h"

#include <cstdio>
#include <cstdlib>

#include "connection.h"

namespace kx::kxdb {

namespace {

constexpr int kHeldMode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;

std::string encode(const std::string& table, const std::vector<MarkedIndex>& indexes) {
  std::string text = table + "\r\n";
  for (const MarkedIndex& index : indexes) {
    char line[64];
    std::snprintf(line, sizeof line, " %u %lu\r\n", static_cast<unsigned>(index.field),
                  static_cast<unsigned long>(index.flags));
    text += index.name + line;
  }
  return text;
}

// The list only grows while it is held (indexes are attached, none goes
// before the table closes), and the new text starts with the old: written
// over it and then cut to its length, it is never empty on the way, and a
// writer killed mid-way leaves the old list whole in front.
bool writeAll(KXHANDLE file, const std::string& text) {
  if (FileSeek(file, 0, 0) != 0) return false;
  if (!text.empty() && FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size())) != 1) {
    return false;
  }
  if (FileTruncate(file, static_cast<std::int32_t>(text.size())) != 1) return false;
  return FileFlush(file) == 1;
}

// A last line without its end was being written when its writer stopped:
// the list is written before the indexes it names change, so that index
// has not changed, and the line goes (the text read is also cut at 64 KB).
bool decode(const std::string& text, MarkedList* list) {
  std::size_t at = 0;
  // Empty: made, and its writer gone before a line was written.
  const std::size_t tableEnd = text.find("\r\n");
  if (tableEnd == std::string::npos) return true;
  list->table = text.substr(0, tableEnd);
  at = tableEnd + 2;
  std::vector<MarkedIndex>* indexes = &list->indexes;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return true;
    std::string line = text.substr(at, end - at);
    at = end + 2;
    std::size_t first = line.find(' ');
    if (first == std::string::npos || first == 0 || first > 13) return false;
    MarkedIndex index;
    index.name = line.substr(0, first);
    char* rest = nullptr;
    unsigned long field = std::strtoul(line.c_str() + first + 1, &rest, 10);
    if (rest == nullptr || *rest != ' ' || field > 0xFFFF) return false;
    char* done = nullptr;
    unsigned long flags = std::strtoul(rest + 1, &done, 10);
    if (done == nullptr || *done != 0) return false;
    index.field = static_cast<std::uint16_t>(field);
    index.flags = static_cast<std::uint32_t>(flags);
    indexes->push_back(index);
  }
  return true;
}

}  // namespace

std::string CrashMarker::pathFor(const std::string& tablePath) {
  std::size_t dot = tablePath.find_last_of(".\\");
  if (dot != std::string::npos && tablePath[dot] == '.') return tablePath.substr(0, dot) + ".ixm";
  return tablePath + ".ixm";
}

std::unique_ptr<CrashMarker> CrashMarker::take(const std::string& path, const std::string& table,
                                               const std::vector<MarkedIndex>& indexes) {
  KXHANDLE file = 0;
  if (FileOpenOrCreate(1, &file, path.c_str(), kHeldMode) != 0) return nullptr;
  std::unique_ptr<CrashMarker> marker(new CrashMarker(path, table, file));
  // The marker must be on disk, its name too, before any index changes.
  if (!marker->update(indexes) || !flushFolderOf(path)) {
    marker->release();
    return nullptr;
  }
  return marker;
}

bool CrashMarker::update(const std::vector<MarkedIndex>& indexes) {
  if (file_ == 0) return false;
  std::string text = encode(table_, indexes);
  // Unchanged: nothing to write, and no moment at which it is half written.
  if (text == written_) return true;
  if (!writeAll(file_, text)) {
    written_.clear();
    return false;
  }
  written_ = std::move(text);
  return true;
}

bool CrashMarker::orphaned(const std::string& path, MarkedList* list, bool* readable) {
  if (FileExists(path.c_str()) != 1) return false;
  KXHANDLE file = 0;
  if (FileOpen(path.c_str(), kHeldMode, &file) != 0) return false;
  std::string text;
  char buffer[512];
  for (;;) {
    std::uint32_t got = FileRead(file, buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > 64 * 1024) break;
  }
  FileClose(file);
  *readable = decode(text, list);
  if (!*readable) *list = MarkedList{};
  return true;
}

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// The file an index name opens, in capitals: "prodcod" and "PRODCOD.IDX"
// are one file.
std::string indexFileOf(const std::string& name) {
  std::string file = upper(name);
  if (file.find('.') == std::string::npos) file += ".IDX";
  return file;
}

}  // namespace

bool CrashMarker::ownIndexes(const MarkedList& list, const std::string& table,
                             std::vector<MarkedIndex>* indexes) {
  indexes->clear();
  if (list.table.empty() && list.indexes.empty()) return true;
  if (upper(list.table) != upper(table)) return false;
  std::vector<std::string> files;
  for (const MarkedIndex& index : list.indexes) {
    if (!ownIndexName(index.name)) return false;
    const std::string file = indexFileOf(index.name);
    bool repeated = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i] != file) continue;
      // The same index attached twice is listed twice: rebuilt once. One
      // file on two fields is nothing a writer of this table lists.
      const MarkedIndex& first = (*indexes)[i];
      if (first.field != index.field || first.flags != index.flags) return false;
      repeated = true;
    }
    if (repeated) continue;
    files.push_back(file);
    indexes->push_back(index);
    if (indexes->size() > static_cast<std::size_t>(kMaxIndexes)) return false;
  }
  return true;
}

bool CrashMarker::ownIndexName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    if (c == '.') {
      if (dot != std::string::npos) return false;
      dot = i;
    }
  }
  if (dot == std::string::npos) return true;
  if (dot == 0) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == ".idx";
}

void CrashMarker::remove(const std::string& path) { FileDelete(path.c_str()); }

void CrashMarker::release() {
  if (file_ == 0) return;
  FileClose(file_);
  file_ = 0;
  FileDelete(path_.c_str());
}

CrashMarker::~CrashMarker() {
  if (file_ != 0) FileClose(file_);
}

}  // namespace kx::kxdb
