// Connections and tables: connect, open, create, flush, close, structure,
// record count and file time.
#include <cstdio>
#include <cstring>

#include "connection.h"
#include "copy_commit.h"
#include "crash_marker.h"
#include "export_guard.h"
#include "open_retry.h"
#include "pack_journal.h"
#include "table_rebuild.h"
#include "trace.h"

using namespace kx::kxdb;

// A null directory counts as an empty one. The caller's variable is written only on success, so
// after a failure it still holds what it held before.
KXDB_API std::int32_t KXDB_CALL DBASE_Conecta(CONEXAO* conexao, const char* diretorio) {
  if (conexao == nullptr) return DB_ERRO;
  try {
    // The handle comes first: with none free the answer is -3 whatever the
    // folder.
    CONEXAO handle = 0;
    int result = takeConnection(&handle);
    if (result != DB_OK) return result;
    std::string directory = diretorio != nullptr ? diretorio : "";
    // Later paths are formed by putting a file name straight behind the directory, so it has to
    // end in a backslash: "C:\dados" becomes "C:\dados\". An empty directory stays empty and gets
    // none.
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    // The one character above the limit is room for the closing backslash.
    bool usable = directory.size() <= kMaxDirectoryLength + 1;
    // Three characters or fewer, such as the drive root "C:\", skip the look at the disk. A longer
    // directory is looked up without its closing backslash.
    if (usable && directory.size() > 3) {
      std::string bare = directory.substr(0, directory.size() - 1);
      usable = FileExists(bare.c_str()) == 1;
    }
    // The handle was taken before the folder was judged, so a refusal has to give it back or it
    // would stay occupied.
    if (!usable) {
      releaseConnection(handle);
      return DB_ERRO;
    }
    connectionOf(handle)->directory = directory;
    *conexao = handle;
    return DB_OK;
  } catch (const std::bad_alloc&) {
    return DB_SEM_MEMORIA;
  }
}

// The table is closed while the handle still stands for its connection; only then is the handle
// given up. The answer does not carry the result of the close, so a caller who needs it calls
// DBASE_Fecha first.
KXDB_API std::int32_t KXDB_CALL DBASE_Desconecta(CONEXAO conexao) {
  return withConnection(conexao, [&](Connection& c) {
    closeTable(c);
    releaseConnection(conexao);
    return DB_OK;
  });
}

namespace {

// Whether every entry of a marker's list can be an index of this table:
// its own file in the table's folder, on one of the table's fields.
bool describesOwnIndexes(const Connection& c, const std::vector<MarkedIndex>& indexes) {
  // An empty list passes; openTable deals with that case itself. The field number is compared with
  // the field count before keyFieldOf is asked about it.
  for (const MarkedIndex& index : indexes) {
    if (!CrashMarker::ownIndexName(index.name)) return false;
    if (index.field >= c.layout.fields.size()) return false;
    if (keyFieldOf(c, index.field).length > kMaxKeyLength) return false;
  }
  return true;
}

// Works in a fixed order: finish an interrupted copy, open and decode the file, count the records,
// finish an interrupted pack, and last rebuild indexes named by an orphaned marker. Each step
// relies on the table the one before it left. A name that does not fit is refused before the table
// already open is closed.
int openTable(Connection& c, const char* name, std::uint32_t flags) {
  if (!nameFits(name)) return DB_ERRO;
  if (c.table != 0) closeTable(c);
  const std::string path = filePath(c.directory, name, ".dat");
  // The table's file as its side files name it: without the folder.
  const std::string tableFile = path.substr(c.directory.size());
  c.openFlags = static_cast<std::uint16_t>(flags);
  const bool writing = (flags & (0x03 | DB_CRIA)) != 0;
  // A copy cut between its replacements is finished first.
  if (!rollForward(commitListFor(path), path, writing)) return DB_ERRO;
  KXHANDLE file = 0;
  int result = openWithRetry(path, flags, true, &file);
  if (result != DB_OK) return result;
  std::uint8_t header[kHeaderSize + 2];
  TableLayout layout;
  // Set before the reads so that a short read gives this code; only decodeTableStart can replace
  // it.
  result = DB_CABECALHO_INVALIDO;
  if (FileSeek(file, 0, 0) == 0 && FileRead(file, header, sizeof header) == sizeof header) {
    // The field count is stored low byte first: the bytes 0x0C 0x01 give 268.
    const std::uint16_t count = static_cast<std::uint16_t>(header[52] | (header[53] << 8));
    std::vector<std::uint8_t> fields(kFieldSize * count);
    // A count of zero has no field entries to read and goes straight to decodeTableStart.
    if (fields.empty() ||
        FileRead(file, fields.data(), static_cast<std::uint32_t>(fields.size())) == fields.size()) {
      result = decodeTableStart(header, count, fields.data(), &layout);
    }
  }
  if (result != DB_OK) {
    FileClose(file);
    return result;
  }
  // From here the connection owns the file, so later failures leave through closeTable and no
  // longer through FileClose.
  c.table = file;
  c.tableName = name;
  c.layout = std::move(layout);
  c.indexCount = 0;
  c.current = -1;
  c.currentRecord = 0;
  c.hasCurrent = false;
  // True only when the open flags keep other programs from writing. insertRecord then may trust
  // its own count between inserts instead of reading the file size each time.
  c.othersDenied = (flags & DB_CRIA) == 0 && (flags & (DB_EXCLUSIVO | DB_NEGA_ESCRITA)) != 0;
  c.countIsOwn = false;
  c.fileWritable = writing;
  result = recountRecords(c);
  // A pack killed halfway is finished first: the indexes are rebuilt from
  // the records it leaves.
  if (result == DB_OK) result = PackJournal::recover(c, PackJournal::pathFor(path));
  if (result != DB_OK) {
    closeTable(c);
    return result;
  }
  MarkedList marked;
  bool readable = false;
  const std::string markerPath = CrashMarker::pathFor(path);
  // Runs after the pack recovery, because a rebuild reads the records as they finally stand.
  if (CrashMarker::orphaned(markerPath, &marked, &readable)) {
    std::vector<MarkedIndex> orphaned;
    if (!readable || !CrashMarker::ownIndexes(marked, tableFile, &orphaned) ||
        !describesOwnIndexes(c, orphaned)) {
      // Lines no writer writes, a marker of another table, or names that
      // are not index files of this table in this folder (the table itself,
      // a file elsewhere) are nothing a writer of this table left:
      // rebuilding them would overwrite what they name.
      traceLine(("Marcador de indices ignorado: " + markerPath).c_str());
      // A connection without write access leaves the marker where it is, for a later open that may
      // write.
      if (c.writable()) CrashMarker::remove(markerPath);
      return DB_OK;
    }
    if (orphaned.empty()) {
      if (c.writable()) CrashMarker::remove(markerPath);
      return DB_OK;
    }
    // Without write access the indexes cannot be rebuilt, so the open is refused rather than going
    // on with indexes that may not match the records. When the rebuild is refused or fails, the
    // marker stays and the next open meets it again.
    result = c.writable() ? rebuildIndexes(c, orphaned) : DB_CABECALHO_INVALIDO;
    if (result != DB_OK) {
      closeTable(c);
      return result;
    }
    // Removed only after the rebuild succeeded: taken away earlier, a crash during the rebuild
    // would leave broken indexes with nothing to tell of them.
    CrashMarker::remove(markerPath);
  }
  return DB_OK;
}

// The arguments are checked before the open table is closed, so a refused call leaves it open. A
// structure with no fields may have a null field pointer.
int createTable(Connection& c, const char* name, const ESTRUTURA* structure, std::uint32_t flags) {
  if (!nameFits(name) || structure == nullptr) return DB_ERRO;
  if (structure->nCampos > 0 && structure->campos == nullptr) return DB_ERRO;
  if (c.table != 0) closeTable(c);
  std::vector<Field> fields;
  // The caller's fields are read as raw bytes, one entry each kFieldSize bytes, and decoded one by
  // one.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(structure->campos);
  for (std::size_t i = 0; i < structure->nCampos; ++i) {
    fields.push_back(Field::decode(raw + kFieldSize * i));
  }
  const std::string path = filePath(c.directory, name, ".dat");
  c.openFlags = static_cast<std::uint16_t>(flags);
  KXHANDLE file = 0;
  int result = openWithRetry(path, flags | DB_CRIA, true, &file);
  if (result != DB_OK) return result;
  std::vector<std::uint8_t> start = encodeTableStart(fields);
  TableLayout layout;
  // Record length and data offset are read back from the encoded bytes, so memory and file cannot
  // disagree. Both are stored low byte first: 0x2C 0x01 is 300.
  layout.recordLength = static_cast<std::uint16_t>(start[42] | (start[43] << 8));
  layout.dataOffset = static_cast<std::uint16_t>(start[44] | (start[45] << 8));
  layout.fields = fields;
  // The file and its folder entry must both have reached the disk before the table counts as
  // created. On failure the partial file is deleted, so no later open finds it.
  if (FileWrite(file, start.data(), static_cast<std::uint32_t>(start.size())) != 1 ||
      FileFlush(file) != 1 || !flushFolderOf(path)) {
    FileClose(file);
    FileDelete(path.c_str());
    return DB_ERRO;
  }
  // A marker left by an earlier table of this name lists indexes of that one.
  CrashMarker::remove(CrashMarker::pathFor(path));
  c.table = file;
  c.tableName = name;
  c.layout = std::move(layout);
  c.indexCount = 0;
  c.current = -1;
  c.recordCount = 0;
  // With this false, insertRecord never keeps its count and reads the file size before each
  // insert.
  c.othersDenied = false;
  c.countIsOwn = false;
  // Made anew with write access, whatever the flags say.
  c.fileWritable = true;
  c.currentRecord = 0;
  c.hasCurrent = false;
  return DB_OK;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Abre(CONEXAO conexao, const char* tabela,
                                           std::uint32_t flags) {
  return withConnection(conexao, [&](Connection& c) { return openTable(c, tabela, flags); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Cria(CONEXAO conexao, const char* tabela,
                                           const ESTRUTURA* estrutura, std::uint32_t flags) {
  return withConnection(conexao,
                        [&](Connection& c) { return createTable(c, tabela, estrutura, flags); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Fecha(CONEXAO conexao) {
  return withConnection(conexao, [&](Connection& c) { return closeTable(c); });
}

// With no table open there is nothing to write, and the answer is DB_OK.
KXDB_API std::int32_t KXDB_CALL DBASE_Flush(CONEXAO conexao) {
  return withConnection(conexao,
                        [&](Connection& c) { return c.table != 0 ? flushTable(c) : DB_OK; });
}

KXDB_API std::int32_t KXDB_CALL DBASE_ApagaArquivo(CONEXAO conexao) {
  return withConnection(conexao, [&](Connection& c) {
    // The paths and the open state are noted before closeTable, since the connection need not hold
    // them afterwards. The files are closed before they are deleted.
    std::vector<std::string> indexPaths;
    for (const IndexSlot& slot : c.slots) {
      if (slot.number != 0) indexPaths.push_back(filePath(c.directory, slot.name, ".idx"));
    }
    const bool open = c.table != 0;
    const std::string path = filePath(c.directory, c.tableName, ".dat");
    closeTable(c);
    if (!open) return DB_OK;
    // Only the table's own file decides the result; the index files and the marker are removed
    // without reporting.
    int result = FileDelete(path.c_str()) == 1 ? DB_OK : DB_ERRO;
    for (const std::string& index : indexPaths) FileDelete(index.c_str());
    CrashMarker::remove(CrashMarker::pathFor(path));
    return result;
  });
}

// Meant for two calls: one with a null estrutura to learn the size, one to fill the buffer. The
// field entries are laid directly behind the ESTRUTURA and campos is pointed there, so the buffer
// needs sizeof(ESTRUTURA) plus the reported bytes, which cover the entries alone.
KXDB_API std::int32_t KXDB_CALL DBASE_LeEstrutura(CONEXAO conexao, ESTRUTURA* estrutura,
                                                  std::int32_t* bytes) {
  return withConnection(conexao, [&](Connection& c) {
    const std::size_t count = c.layout.fields.size();
    if (bytes != nullptr) *bytes = static_cast<std::int32_t>(kFieldSize * count);
    if (estrutura != nullptr) {
      estrutura->nCampos = static_cast<std::uint16_t>(count);
      auto* behind = reinterpret_cast<std::uint8_t*>(estrutura) + sizeof(ESTRUTURA);
      for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(behind + kFieldSize * i, c.layout.fields[i].raw.data(), kFieldSize);
      }
      estrutura->campos = reinterpret_cast<CAMPO*>(behind);
    }
    return DB_OK;
  });
}

// The count is taken from the file anew, so records appended by other programs are included. An
// error code comes back through the same return value.
KXDB_API std::int32_t KXDB_CALL DBASE_NRegistros(CONEXAO conexao) {
  return withConnection(conexao, [&](Connection& c) {
    const int counted = recountRecords(c);
    return counted != DB_OK ? counted : c.recordCount;
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_UltimaGravacao(CONEXAO conexao, std::int32_t* ano,
                                                     std::int32_t* mes, std::int32_t* dia,
                                                     std::int32_t* hora, std::int32_t* minuto,
                                                     std::int32_t* segundo) {
  // Each output may be null and is then skipped. When the time cannot be read, none of them is
  // touched.
  return withTable(conexao, [&](Connection& c) {
    RFFILETIME time{};
    if (FileGetTime(c.table, &time) != 1) return DB_ERRO;
    if (ano != nullptr) *ano = time.year;
    if (mes != nullptr) *mes = time.month;
    if (dia != nullptr) *dia = time.day;
    if (hora != nullptr) *hora = time.hour;
    if (minuto != nullptr) *minuto = time.minute;
    if (segundo != nullptr) *segundo = time.second;
    return DB_OK;
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_AlteraUltimaGravacao(CONEXAO conexao, std::int32_t ano,
                                                           std::int32_t mes, std::int32_t dia,
                                                           std::int32_t hora, std::int32_t minuto,
                                                           std::int32_t segundo) {
  // All six parts are set together. To change only one, a caller first reads the others with
  // DBASE_UltimaGravacao.
  return withTable(conexao, [&](Connection& c) {
    RFFILETIME time{};
    time.year = static_cast<std::uint16_t>(ano);
    time.month = static_cast<std::uint16_t>(mes);
    time.day = static_cast<std::uint16_t>(dia);
    time.hour = static_cast<std::uint16_t>(hora);
    time.minute = static_cast<std::uint16_t>(minuto);
    time.second = static_cast<std::uint16_t>(segundo);
    return FileSetTime(c.table, &time) == 1 ? DB_OK : DB_ERRO;
  });
}

// The code's sign is turned: -3 gives "DB (3) ". All calls share one buffer, so the text lasts
// until the next call.
KXDB_API const char* KXDB_CALL DBASE_ErroLiteral(std::int32_t codigo) {
  static char text[32];
  std::snprintf(text, sizeof text, "DB (%d) ", -codigo);
  return text;
}

KXDB_API std::int32_t KXDB_CALL DBASE_Lock(CONEXAO conexao, std::int32_t, std::int32_t) {
  return withConnection(conexao, [](Connection&) { return DB_OK; });
}

// Returns the former value so that a caller can put it back later. An unknown handle gives 0,
// which looks the same as a former value of 0.
KXDB_API std::int32_t KXDB_CALL DBASE_TrataLockDireto(CONEXAO conexao, std::int32_t valor) {
  Connection* c = connectionOf(conexao);
  if (c == nullptr) return 0;
  std::int32_t previous = c->lockValue;
  c->lockValue = valor;
  return previous;
}
