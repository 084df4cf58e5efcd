// Bulk rebuilds: filling fresh indexes, packing out deleted records, and
// copying a table into a new structure.
#include <cstring>
#include <vector>

#include "connection.h"
#include "export_guard.h"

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

int reindex(Connection& c) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  BulkRun run(c);
  const std::int32_t count = c.recordCount;
  reindexMode() = true;
  int result = DB_OK;
  for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
    c.recordCount = count;
    int read = readRecord(c, i, record.data());
    if (read == DB_REGISTRO_EXCLUIDO) continue;
    if (read != DB_OK) {
      result = read;
      break;
    }
    c.recordCount = i;
    int inserted = insertRecord(c, record.data());
    if (inserted != DB_OK && inserted != DB_ERRO && inserted != DB_CAMPO_INVALIDO) {
      result = inserted;
    }
  }
  c.recordCount = count;
  return result;
}

int pack(Connection& c) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  int result = DB_OK;
  {
    BulkRun run(c);
    const std::int32_t count = c.recordCount;
    std::int32_t kept = 0;
    std::int32_t i = 0;
    for (; i < count; ++i) {
      c.recordCount = count;
      int read = readRecord(c, i, record.data());
      if (read == DB_REGISTRO_EXCLUIDO) continue;
      if (read != DB_OK) {
        result = read;
        break;
      }
      c.recordCount = kept;
      reindexMode() = i == kept;
      int inserted = insertRecord(c, record.data());
      reindexMode() = false;
      if (inserted == DB_OK) {
        ++kept;
      } else if (inserted != DB_ERRO && inserted != DB_CAMPO_INVALIDO) {
        result = inserted;
        break;
      }
    }
    c.recordCount = count;
    if (result == DB_OK && kept < i) {
      c.recordCount = kept;
      if (FileTruncate(c.table, c.layout.dataOffset + kept * c.layout.recordLength) != 1) {
        result = DB_ERRO_GRAVACAO;
      }
    }
  }
  int flushed = flushTable(c);
  return result != DB_OK ? result : flushed;
}

int restructure(CONEXAO handle, Connection& c, const ESTRUTURA* structure) {
  if (structure == nullptr) return DB_ERRO;
  CONEXAO second = 0;
  if (DBASE_Conecta(&second, c.directory.c_str()) != DB_OK) return DB_ERRO;
  std::vector<std::uint8_t> record(2048, 0);
  int result = DB_OK;
  {
    BulkRun run(c);
    const std::int32_t count = c.recordCount;
    if (DBASE_Cria(second, "pdvtemp", structure, 0x12) != DB_OK) {
      result = DB_ERRO_GRAVACAO;
    } else {
      Connection* target = connectionOf(second);
      target->recount = 0;
      if (target->layout.recordLength > record.size()) result = DB_ERRO;
      c.current = -1;
      target->current = -1;
      for (std::int32_t i = 0; i < count && result == DB_OK; ++i) {
        int read = readRecord(c, i, record.data());
        if (read != DB_OK && read != DB_REGISTRO_EXCLUIDO) continue;
        if (insertRecord(*target, record.data()) != DB_OK) result = DB_ERRO_GRAVACAO;
      }
    }
  }
  DBASE_Desconecta(second);
  if (result != DB_OK) return result;
  const std::string base = c.directory + c.tableName;
  DBASE_Fecha(handle);
  FileDelete((base + ".BAK").c_str());
  FileRename((base + ".DAT").c_str(), (base + ".BAK").c_str());
  FileRename((c.directory + "PDVTEMP.DAT").c_str(), (base + ".DAT").c_str());
  return DB_OK;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Indexa(CONEXAO conexao, void*, const char*) {
  return withTable(conexao, [&](Connection& c) { return reindex(c); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Compacta(CONEXAO conexao, void*, const char*) {
  return withTable(conexao, [&](Connection& c) { return pack(c); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_AtualizaEstrutura(CONEXAO conexao, const ESTRUTURA* estrutura,
                                                        void*, const char*) {
  return withTable(conexao, [&](Connection& c) { return restructure(conexao, c, estrutura); });
}
