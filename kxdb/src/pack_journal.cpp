#include "pack_journal.h"

#include <vector>

namespace kx::kxdb {

namespace {

constexpr int kHeldMode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;

void put32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t get32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string PackJournal::pathFor(const std::string& tablePath) {
  std::size_t dot = tablePath.find_last_of(".\\");
  if (dot != std::string::npos && tablePath[dot] == '.') return tablePath.substr(0, dot) + ".pkj";
  return tablePath + ".pkj";
}

std::unique_ptr<PackJournal> PackJournal::begin(const std::string& path) {
  KXHANDLE file = 0;
  if (FileOpenOrCreate(1, &file, path.c_str(), kHeldMode) != 0) return nullptr;
  std::unique_ptr<PackJournal> journal(new PackJournal(path, file));
  if (FileTruncate(file, 0) != 1 || !flushFolderOf(path)) {
    journal->finish();
    return nullptr;
  }
  return journal;
}

bool PackJournal::note(std::int32_t from, std::int32_t to) {
  std::uint8_t bytes[8];
  put32(bytes, from);
  put32(bytes + 4, to);
  return FileSeek(file_, 0, 0) == 0 && FileWrite(file_, bytes, sizeof bytes) == 1;
}

void PackJournal::finish() {
  if (file_ == 0) return;
  FileClose(file_);
  file_ = 0;
  FileDelete(path_.c_str());
}

void PackJournal::leave() {
  if (file_ != 0) FileClose(file_);
  file_ = 0;
}

PackJournal::~PackJournal() { finish(); }

int PackJournal::recover(Connection& c, const std::string& path) {
  if (FileExists(path.c_str()) != 1) return DB_OK;
  KXHANDLE file = 0;
  // Held: its pack is still running in another program.
  if (FileOpen(path.c_str(), kHeldMode, &file) != 0) return DB_OK;
  std::uint8_t bytes[8];
  const bool noted = FileRead(file, bytes, sizeof bytes) == sizeof bytes;
  FileClose(file);
  if (noted) {
    if (!c.writable()) return DB_CABECALHO_INVALIDO;
    const std::int32_t from = get32(bytes);
    const std::int32_t to = get32(bytes + 4);
    std::vector<std::uint8_t> old(c.layout.recordLength), moved(c.layout.recordLength);
    if (from != to && readRecord(c, from, old.data()) == DB_OK &&
        readRecord(c, to, moved.data()) == DB_OK && old == moved) {
      const std::uint8_t mark = old[0] | 0x80;
      const std::int32_t at = c.layout.dataOffset + from * c.layout.recordLength;
      if (FileSeek(c.table, at, 0) != at || FileWrite(c.table, &mark, 1) != 1 ||
          FileFlush(c.table) != 1) {
        return DB_ERRO_GRAVACAO;
      }
    }
  }
  FileDelete(path.c_str());
  return DB_OK;
}

}  // namespace kx::kxdb
