// Bulk rebuilds: filling fresh indexes, packing out deleted records, and
// copying a table into a new structure. Each shows its progress, pumps the
// caller's messages and can be cancelled.
#include <algorithm>
#include <cstring>
#include <vector>

#include "connection.h"
#include "export_guard.h"
#include "kx/platform/fs.h"
#include "pack_journal.h"
#include "progress_window.h"

using namespace kx::kxdb;

namespace {

// Puts the recount switch and reindex mode back on every path.
class BulkRun {
 public:
  explicit BulkRun(Connection& c)
      : c_(c), recount_(c.recount), reindex_(reindexMode()), counted_(recountRecords(c)) {
    c.recount = 0;
  }
  ~BulkRun() {
    c_.recount = recount_;
    reindexMode() = reindex_;
  }
  BulkRun(const BulkRun&) = delete;
  BulkRun& operator=(const BulkRun&) = delete;
  // The size query's answer: without it the count is not known, and the run
  // must not take the table for an empty one.
  int counted() const { return counted_; }

 private:
  Connection& c_;
  std::int32_t recount_;
  bool reindex_;
  int counted_;
};

// An index page that could not be written leaves its tree damaged: an
// insert then answers -1 as an equal key does, and is no equal key.
bool anyIndexDamaged(Connection& c) {
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree != nullptr && tree->damaged()) return true;
  }
  return false;
}

// A pack keeps a record whose keys an index refuses (an equal key in a
// unique index, a numeric-text key that is not all digits) out of every
// index; the record itself is kept.
bool refused(int result) { return result == DB_ERRO || result == DB_CAMPO_INVALIDO; }

// Inserts the index entries of the live record `record` as record number
// `number`, without writing it.
int insertKeys(Connection& c, std::int32_t number, std::uint8_t* record) {
  const std::int32_t count = c.recordCount;
  const bool mode = reindexMode();
  c.recordCount = number;
  reindexMode() = true;
  int result = insertRecord(c, record);
  reindexMode() = mode;
  c.recordCount = count;
  return result;
}

// The first byte of a record carries its deletion mark.
int writeFirstByte(Connection& c, std::int32_t number, std::uint8_t value) {
  const std::int32_t at = c.layout.dataOffset + number * c.layout.recordLength;
  if (FileSeek(c.table, at, 0) != at) return DB_ERRO_GRAVACAO;
  return FileWrite(c.table, &value, 1) == 1 ? DB_OK : DB_ERRO_GRAVACAO;
}

int reindex(Connection& c, void* owner, const char* text) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  BulkRun run(c);
  if (run.counted() != DB_OK) return run.counted();
  const std::int32_t count = c.recordCount;
  Progress progress(owner, text, count);
  int result = DB_OK;
  for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
    int read = readRecord(c, i, record.data());
    if (read == DB_OK) {
      // Only an equal key in a unique index is passed over: a numeric-text
      // key that is not all digits (-11) ends the run like any failure.
      int inserted = insertKeys(c, i, record.data());
      if (inserted == DB_ERRO && anyIndexDamaged(c)) inserted = DB_ERRO_GRAVACAO;
      if (inserted != DB_OK && inserted != DB_ERRO) result = inserted;
    } else if (read != DB_REGISTRO_EXCLUIDO) {
      result = read;
    }
    if (result == DB_OK && !progress.step(i)) result = DB_CANCELADO;
  }
  return result;
}

// Takes a move back: the record that stood at `to` is written there again
// and the record at `from` loses the mark the move gave it.
int undoMove(Connection& c, std::int32_t from, std::int32_t to, std::uint8_t firstByte,
             const std::vector<std::uint8_t>& displaced) {
  int result = writeRecord(c, to, displaced.data(), false);
  if (result == DB_OK) result = writeFirstByte(c, from, firstByte);
  if (result == DB_OK && FileFlush(c.table) != 1) result = DB_ERRO_GRAVACAO;
  return result;
}

// Moves live record `from` (read into `record`) down to `to`, over a
// deleted record or the old copy of one moved before. The journal notes the
// move and what stood at `to` first; a step that fails takes the move back,
// so the table reads as before it. Only when that fails too does the
// journal stay, for the next open to take the move back.
int moveRecord(Connection& c, std::int32_t from, std::int32_t to,
               const std::vector<std::uint8_t>& record, std::unique_ptr<PackJournal>* journal) {
  std::vector<std::uint8_t> displaced(c.layout.recordLength);
  int result = readRecord(c, to, displaced.data());
  if (result != DB_OK && result != DB_REGISTRO_EXCLUIDO) return result;
  if (!*journal) {
    *journal = PackJournal::begin(PackJournal::pathFor(filePath(c.directory, c.tableName, ".dat")));
    if (!*journal) return DB_ERRO_GRAVACAO;
  }
  // Nothing has moved while the note is not whole.
  if (!(*journal)->note(from, to, record[0], displaced)) return DB_ERRO_GRAVACAO;
  result = writeRecord(c, to, record.data(), false);
  if (result == DB_OK) result = writeFirstByte(c, from, record[0] | 0x80);
  if (result != DB_OK && undoMove(c, from, to, record[0], displaced) != DB_OK) {
    (*journal)->leave();
  }
  return result;
}

// Moves the live records down over the deleted ones. Each moved record's
// old copy is marked deleted as soon as the record stands at its new place,
// and a move that fails is taken back, so a pack that is cancelled or fails
// halfway still leaves every live record exactly once, in the same order;
// only a pack that ran to the end cuts the file.
int pack(Connection& c, void* owner, const char* text) {
  // A table opened for reading refuses the moves (-1), as its file would.
  if (!c.writable()) return DB_ERRO;
  std::vector<std::uint8_t> record(c.layout.recordLength);
  int result = DB_OK;
  {
    BulkRun run(c);
    if (run.counted() != DB_OK) return run.counted();
    // A move an earlier pack of this program could not take back.
    result =
        PackJournal::recover(c, PackJournal::pathFor(filePath(c.directory, c.tableName, ".dat")));
    if (result != DB_OK) return result;
    const std::int32_t count = c.recordCount;
    Progress progress(owner, text, count);
    std::int32_t kept = 0;
    std::unique_ptr<PackJournal> journal;
    for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
      int read = readRecord(c, i, record.data());
      if (read == DB_OK) {
        if (i != kept) result = moveRecord(c, i, kept, record, &journal);
        if (result == DB_OK) {
          int inserted = insertKeys(c, kept, record.data());
          if (inserted == DB_ERRO && anyIndexDamaged(c)) inserted = DB_ERRO_GRAVACAO;
          if (inserted != DB_OK && !refused(inserted)) result = inserted;
          ++kept;
        }
      } else if (read != DB_REGISTRO_EXCLUIDO) {
        result = read;
      }
      if (result == DB_OK && !progress.step(i)) result = DB_CANCELADO;
    }
    if (result == DB_OK && kept < count) {
      c.recordCount = kept;
      if (FileTruncate(c.table, c.layout.dataOffset + kept * c.layout.recordLength) != 1) {
        result = DB_ERRO_GRAVACAO;
      }
    }
    // Every move stands whole or was taken back; one that could not be
    // left its journal already.
    if (journal) journal->finish();
  }
  recountRecords(c);
  int flushed = flushTable(c);
  return result != DB_OK ? result : flushed;
}

// Copies every record of `c`, deleted ones with their mark, into the table
// open on `target`.
int copyRecords(Connection& c, Connection& target) {
  const std::size_t length =
      std::max<std::size_t>(c.layout.recordLength, target.layout.recordLength);
  // Bytes past the old record length stay zero: the appended fields start empty.
  std::vector<std::uint8_t> record(length, 0);
  BulkRun run(c);
  if (run.counted() != DB_OK) return run.counted();
  const std::int32_t count = c.recordCount;
  Progress progress(nullptr, nullptr, count);
  target.recount = 0;
  c.current = -1;
  target.current = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!progress.step(i)) return DB_CANCELADO;
    int read = readRecord(c, i, record.data());
    // A record that cannot be read would be lost from the new table: the
    // table stays as it is and the failure is answered.
    if (read != DB_OK && read != DB_REGISTRO_EXCLUIDO) return read;
    const std::uint8_t firstByte = record[0];
    if (insertRecord(target, record.data()) != DB_OK) return DB_ERRO_GRAVACAO;
    // The insert clears the first byte, deletion mark included.
    if (firstByte != 0 && writeFirstByte(target, target.recordCount - 1, firstByte) != DB_OK) {
      return DB_ERRO_GRAVACAO;
    }
  }
  return flushTable(target);
}

// Puts the new file in place: the old one stays as the .BAK, and the .DAT
// is replaced in one step, so a .DAT is there, old or new, at every moment.
int swapFiles(const std::string& directory, const std::string& tableName) {
  const std::string table = filePath(directory, tableName, ".dat");
  const std::string backup = directory + tableName + ".BAK";
  const std::string fresh = filePath(directory, "pdvtemp", ".dat");
  if (FileExists(backup.c_str()) == 1 && FileDelete(backup.c_str()) != 1) return DB_ERRO;
  if (FileCopy(table.c_str(), backup.c_str()) != 1) return DB_ERRO;
  if (!kx::platform::replaceFile(fresh.c_str(), table.c_str())) return DB_ERRO;
  if (flushFolderOf(table)) return DB_OK;
  // The new file may not stay in place: the old one is put back, and the
  // call answers the failure with the table as it was.
  if (FileCopy(backup.c_str(), fresh.c_str()) == 1) {
    kx::platform::replaceFile(fresh.c_str(), table.c_str());
  }
  return DB_ERRO;
}

int restructure(CONEXAO handle, Connection& c, const ESTRUTURA* structure) {
  if (structure == nullptr) return DB_ERRO;
  CONEXAO second = 0;
  if (DBASE_Conecta(&second, c.directory.c_str()) != DB_OK) return DB_ERRO;
  int result = DB_OK;
  if (DBASE_Cria(second, "pdvtemp", structure, 0x12) != DB_OK) {
    result = DB_ERRO_GRAVACAO;
  } else {
    result = copyRecords(c, *connectionOf(second));
  }
  DBASE_Desconecta(second);
  if (result != DB_OK) return result;
  const std::string directory = c.directory;
  const std::string tableName = c.tableName;
  if (DBASE_Fecha(handle) != DB_OK) return DB_ERRO;
  return swapFiles(directory, tableName);
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Indexa(CONEXAO conexao, void* dono, const char* texto) {
  return withTable(conexao, [&](Connection& c) { return reindex(c, dono, texto); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Compacta(CONEXAO conexao, void* dono, const char* texto) {
  return withTable(conexao, [&](Connection& c) { return pack(c, dono, texto); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_AtualizaEstrutura(CONEXAO conexao, const ESTRUTURA* estrutura,
                                                        void*, const char*) {
  return withTable(conexao, [&](Connection& c) { return restructure(conexao, c, estrutura); });
}
