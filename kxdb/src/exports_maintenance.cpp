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
  explicit BulkRun(Connection& c) : c_(c), recount_(c.recount), reindex_(reindexMode()) {
    recountRecords(c);
    c.recount = 0;
  }
  ~BulkRun() {
    c_.recount = recount_;
    reindexMode() = reindex_;
  }
  BulkRun(const BulkRun&) = delete;
  BulkRun& operator=(const BulkRun&) = delete;

 private:
  Connection& c_;
  std::int32_t recount_;
  bool reindex_;
};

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
  const std::int32_t count = c.recordCount;
  Progress progress(owner, text, count);
  int result = DB_OK;
  for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
    int read = readRecord(c, i, record.data());
    if (read == DB_OK) {
      // Only an equal key in a unique index is passed over: a numeric-text
      // key that is not all digits (-11) ends the run like any failure.
      int inserted = insertKeys(c, i, record.data());
      if (inserted != DB_OK && inserted != DB_ERRO) result = inserted;
    } else if (read != DB_REGISTRO_EXCLUIDO) {
      result = read;
    }
    if (result == DB_OK && !progress.step(i)) result = DB_CANCELADO;
  }
  return result;
}

// Moves the live records down over the deleted ones. Each moved record's
// old copy is marked deleted as soon as the record stands at its new place,
// so a pack that is cancelled or fails halfway still leaves every record
// exactly once; only a pack that ran to the end cuts the file.
int pack(Connection& c, void* owner, const char* text) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  int result = DB_OK;
  {
    BulkRun run(c);
    const std::int32_t count = c.recordCount;
    Progress progress(owner, text, count);
    std::int32_t kept = 0;
    std::unique_ptr<PackJournal> journal;
    for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
      int read = readRecord(c, i, record.data());
      if (read == DB_OK) {
        if (i != kept) {
          const std::uint8_t firstByte = record[0];
          if (!journal) {
            journal = PackJournal::begin(
                PackJournal::pathFor(filePath(c.directory, c.tableName, ".dat")));
            if (!journal) result = DB_ERRO_GRAVACAO;
          }
          if (result == DB_OK && !journal->note(i, kept)) result = DB_ERRO_GRAVACAO;
          if (result == DB_OK) result = writeRecord(c, kept, record.data(), false);
          if (result == DB_OK) {
            result = writeFirstByte(c, i, firstByte | 0x80);
            if (result != DB_OK) journal->leave();
          }
        }
        if (result == DB_OK) {
          int inserted = insertKeys(c, kept, record.data());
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
  const std::int32_t count = c.recordCount;
  Progress progress(nullptr, nullptr, count);
  target.recount = 0;
  c.current = -1;
  target.current = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!progress.step(i)) return DB_CANCELADO;
    int read = readRecord(c, i, record.data());
    if (read != DB_OK && read != DB_REGISTRO_EXCLUIDO) continue;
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
  return flushFolderOf(table) ? DB_OK : DB_ERRO;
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
