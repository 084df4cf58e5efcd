#include "crash_marker.h"

#include <cstdio>
#include <cstdlib>

#include "connection.h"

namespace kx::kxdb {

namespace {

constexpr int kHeldMode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;

std::string encode(const std::vector<MarkedIndex>& indexes) {
  std::string text;
  for (const MarkedIndex& index : indexes) {
    char line[64];
    std::snprintf(line, sizeof line, " %u %lu\r\n", static_cast<unsigned>(index.field),
                  static_cast<unsigned long>(index.flags));
    text += index.name + line;
  }
  return text;
}

bool writeAll(KXHANDLE file, const std::string& text) {
  if (FileSeek(file, 0, 0) != 0 || FileTruncate(file, 0) != 1) return false;
  if (!text.empty() && FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size())) != 1) {
    return false;
  }
  return FileFlush(file) == 1;
}

bool decode(const std::string& text, std::vector<MarkedIndex>* indexes) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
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

std::unique_ptr<CrashMarker> CrashMarker::take(const std::string& path,
                                               const std::vector<MarkedIndex>& indexes) {
  KXHANDLE file = 0;
  if (FileOpenOrCreate(1, &file, path.c_str(), kHeldMode) != 0) return nullptr;
  std::unique_ptr<CrashMarker> marker(new CrashMarker(path, file));
  // The marker must be on disk, its name too, before any index changes.
  if (!marker->update(indexes) || !flushFolderOf(path)) {
    marker->release();
    return nullptr;
  }
  return marker;
}

bool CrashMarker::update(const std::vector<MarkedIndex>& indexes) {
  return file_ != 0 && writeAll(file_, encode(indexes));
}

bool CrashMarker::orphaned(const std::string& path, std::vector<MarkedIndex>* indexes,
                           bool* readable) {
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
  *readable = decode(text, indexes);
  if (!*readable) indexes->clear();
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
