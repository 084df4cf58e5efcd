/*
 * Keeps the latest move of a running pack on disk, so that an interrupted one can be undone. The
 * pack opens the journal with begin, calls note ahead of a move, and ends with finish, or with
 * leave when the move may be half done. recover checks a note that stayed behind and puts both
 * places in the table back. The exclusive open tells a journal in use from one left over.
 */
#include "pack_journal.h"

#include <algorithm>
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

// Only a dot after the last backslash starts an extension: "C:\data\items.dat" gives
// "C:\data\items.pkj", while for "C:\v1.2\items" the search stops at the backslash and .pkj is
// appended.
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

namespace {

// FNV-1a over a note: a note cut short or damaged is never acted on.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// from, to, the moved record's first byte, the displaced record's length,
// the displaced record, then the checksum of all that.
constexpr std::size_t kNoteHead = 13;

}  // namespace

bool PackJournal::note(std::int32_t from, std::int32_t to, std::uint8_t firstByte,
                       const std::vector<std::uint8_t>& displaced) {
  // With 10-byte records a note takes 13 + 10 + 4 = 27 bytes, its checksum at offset 23.
  std::vector<std::uint8_t> bytes(kNoteHead + displaced.size() + 4);
  put32(bytes.data(), from);
  put32(bytes.data() + 4, to);
  bytes[8] = firstByte;
  put32(bytes.data() + 9, static_cast<std::int32_t>(displaced.size()));
  std::copy(displaced.begin(), displaced.end(), bytes.begin() + kNoteHead);
  const std::size_t body = kNoteHead + displaced.size();
  put32(bytes.data() + body, static_cast<std::int32_t>(checksum(bytes.data(), body)));
  // A note overwrites the one before it from offset 0. Displaced records of one length keep the
  // file at exactly one note, which recover insists on.
  return FileSeek(file_, 0, 0) == 0 &&
         FileWrite(file_, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == 1;
}

void PackJournal::finish() {
  if (file_ == 0) return;
  FileClose(file_);
  file_ = 0;
  FileDelete(path_.c_str());
}

// Clearing file_ keeps the destructor, which calls finish, from deleting the journal.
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
  const std::size_t length = c.layout.recordLength;
  std::vector<std::uint8_t> bytes(kNoteHead + length + 4);
  const std::uint32_t got = FileRead(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  std::uint8_t beyond = 0;
  // One byte is asked for past the note, so a file that is too long is refused like one that is
  // too short.
  const bool whole = got == bytes.size() && FileRead(file, &beyond, 1) == 0;
  FileClose(file);
  // Anything but one whole note of a move down within the table is no move
  // of a pack of this table: nothing to take back.
  const std::size_t body = kNoteHead + length;
  const std::int32_t from = get32(bytes.data());
  const std::int32_t to = get32(bytes.data() + 4);
  if (whole && get32(bytes.data() + 9) == static_cast<std::int32_t>(length) &&
      static_cast<std::uint32_t>(get32(bytes.data() + body)) == checksum(bytes.data(), body) &&
      to >= 0 && to < from && from < c.recordCount) {
    if (!c.writable()) return DB_CABECALHO_INVALIDO;
    std::vector<std::uint8_t> displaced(bytes.begin() + kNoteHead, bytes.begin() + body);
    const std::uint8_t firstByte = bytes[8];
    // The displaced record goes back first, then the first byte of the source. A failure returns
    // before the delete, so the journal stays and the next open can repeat both writes.
    if (writeRecord(c, to, displaced.data(), false) != DB_OK) return DB_ERRO_GRAVACAO;
    // With data at 96 and 10-byte records, record 7 starts at 96 + 7 * 10 = 166.
    const std::int32_t at = c.layout.dataOffset + from * c.layout.recordLength;
    if (FileSeek(c.table, at, 0) != at || FileWrite(c.table, &firstByte, 1) != 1 ||
        FileFlush(c.table) != 1) {
      return DB_ERRO_GRAVACAO;
    }
  }
  FileDelete(path.c_str());
  return DB_OK;
}

}  // namespace kx::kxdb
