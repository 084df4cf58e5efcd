// Inserting, rewriting and deleting records. Each keeps table and indexes
// in step: a change refused or failed half way is undone in the indexes.
#include <cstring>
#include <vector>

#include "connection.h"
#include "export_guard.h"
#include "table_rebuild.h"

using namespace kx::kxdb;

namespace {

using Entries = std::array<Entry, kMaxIndexes>;

void removeEntries(Connection& c, const Entries& entries, int upTo) {
  for (int i = upTo - 1; i >= 0; --i) {
    IndexTree* tree = treeOf(c, i);
    if (tree != nullptr) tree->remove(entries[i].record, entries[i].key.data());
  }
}

void insertEntries(Connection& c, const Entries& entries, int upTo) {
  for (int i = 0; i < upTo; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree != nullptr) tree->insert(entries[i].record, entries[i].key.data());
  }
}

}  // namespace

namespace kx::kxdb {

int insertRecord(Connection& c, std::uint8_t* record) {
  // Another program may have appended since this connection last wrote,
  // unless the open denies it that.
  // Without the size the new record's number is unknown: nothing is written.
  if (!c.countIsOwn) {
    const int counted = recountRecords(c);
    if (counted != DB_OK) return counted;
  }
  c.countIsOwn = false;
  const std::int32_t number = c.recordCount;
  record[0] = 0;
  Entries entries;
  if (recordEntries(c, number, record, true, &entries) != DB_OK) return DB_CAMPO_INVALIDO;
  // A table opened for reading takes no write: the file refuses it (-1), and
  // nothing reaches the indexes either. Reindexing writes no record.
  if (!c.writable() && !reindexMode()) return DB_ERRO;
  if (c.indexCount > 0) {
    int marked = markBeforeChange(c);
    if (marked != DB_OK) return marked;
  }
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree == nullptr) continue;
    int result = tree->insert(entries[i].record, entries[i].key.data());
    if (result != DB_OK) {
      removeEntries(c, entries, i);
      return result;
    }
  }
  if (!reindexMode()) {
    ++c.recordCount;
    int result = writeRecord(c, number, record, false);
    if (result != DB_OK) {
      --c.recordCount;
      removeEntries(c, entries, kMaxIndexes);
      // Part of a record may have reached the file: cut it off again.
      FileTruncate(c.table, c.layout.dataOffset + number * c.layout.recordLength);
      return result;
    }
  }
  for (int i = 0; i < kMaxIndexes; ++i) c.slots[i].entry = entries[i];
  c.currentRecord = number;
  c.hasCurrent = true;
  // The file now ends with this record; every other use of the count reads
  // the size again, so the count is only kept for the next insert.
  c.countIsOwn = c.othersDenied && c.recount != 0 && !reindexMode();
  return DB_OK;
}

}  // namespace kx::kxdb

namespace {

int rewriteRecord(Connection& c, std::uint8_t* record) {
  const int counted = recountRecords(c);
  if (counted != DB_OK) return counted;
  if (c.currentRecord >= c.recordCount) return DB_FIM_ARQUIVO;
  record[0] = 0;
  const std::int32_t number = c.currentRecord;
  Entries fresh;
  if (recordEntries(c, number, record, true, &fresh) != DB_OK) return DB_CAMPO_INVALIDO;
  if (!c.writable()) return DB_ERRO;
  std::array<bool, kMaxIndexes> differs{};
  bool any = false;
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree == nullptr) continue;
    const Entry& old = c.slots[i].entry;
    differs[i] = old.record != static_cast<std::uint32_t>(number) ||
                 compareKeys(tree->field(), old.key.data(), fresh[i].key.data()) != 0;
    any = any || differs[i];
  }
  Entries old;
  for (int i = 0; i < kMaxIndexes; ++i) {
    old[i] = c.slots[i].entry;
    old[i].record = static_cast<std::uint32_t>(number);
  }
  auto undo = [&](int upTo) {
    for (int i = upTo - 1; i >= 0; --i) {
      IndexTree* tree = treeOf(c, i);
      if (tree == nullptr || !differs[i]) continue;
      tree->remove(fresh[i].record, fresh[i].key.data());
      tree->insert(old[i].record, old[i].key.data());
    }
  };
  if (any) {
    for (int i = 0; i < kMaxIndexes; ++i) {
      IndexTree* tree = treeOf(c, i);
      if (tree == nullptr || !differs[i] || tree->equalKeys()) continue;
      if (isEmptyKey(tree->field(), fresh[i].key.data())) continue;
      Entry found;
      if (tree->exactSearch(fresh[i].key.data(), &found) == DB_OK &&
          found.record != static_cast<std::uint32_t>(number)) {
        return DB_ERRO;
      }
    }
    int marked = markBeforeChange(c);
    if (marked != DB_OK) return marked;
    for (int i = 0; i < kMaxIndexes; ++i) {
      IndexTree* tree = treeOf(c, i);
      if (tree == nullptr || !differs[i]) continue;
      int result = tree->remove(old[i].record, old[i].key.data());
      if (result == DB_OK) {
        result = tree->insert(fresh[i].record, fresh[i].key.data());
        if (result != DB_OK) tree->insert(old[i].record, old[i].key.data());
      }
      if (result != DB_OK) {
        undo(i);
        return result;
      }
    }
  }
  int result = writeRecord(c, number, record, true);
  if (result != DB_OK) {
    undo(kMaxIndexes);
    return result;
  }
  for (int i = 0; i < kMaxIndexes; ++i) c.slots[i].entry = fresh[i];
  c.hasCurrent = true;
  // A new key may move the record ahead of a walk, which meets it again.
  c.stepDirection = 0;
  return DB_OK;
}

int deleteRecord(Connection& c) {
  if (!c.writable()) return DB_ERRO;
  Entries entries;
  for (int i = 0; i < kMaxIndexes; ++i) entries[i] = c.slots[i].entry;
  if (c.indexCount > 0) {
    int marked = markBeforeChange(c);
    if (marked != DB_OK) return marked;
  }
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree == nullptr) continue;
    int result = tree->remove(entries[i].record, entries[i].key.data());
    if (result != DB_OK) {
      insertEntries(c, entries, i);
      return result;
    }
  }
  const std::int64_t at =
      c.layout.dataOffset + static_cast<std::int64_t>(c.currentRecord) * c.layout.recordLength;
  std::uint8_t mark = 0;
  int result = DB_OK;
  if (c.currentRecord < 0 || at > 0x7FFFFFFF ||
      FileSeek(c.table, static_cast<std::int32_t>(at), 0) != at ||
      FileRead(c.table, &mark, 1) != 1 ||
      FileSeek(c.table, static_cast<std::int32_t>(at), 0) != at) {
    result = DB_ERRO;
  } else {
    mark |= 0x80;
    if (FileWrite(c.table, &mark, 1) != 1) result = DB_ERRO;
  }
  if (result != DB_OK) insertEntries(c, entries, kMaxIndexes);
  return result;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Insere(CONEXAO conexao, void* registro) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (registro == nullptr) return DB_ERRO;
    return insertRecord(c, static_cast<std::uint8_t*>(registro));
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Grava(CONEXAO conexao, void* registro) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (registro == nullptr) return DB_ERRO;
    return rewriteRecord(c, static_cast<std::uint8_t*>(registro));
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Exclui(CONEXAO conexao) {
  return withTable(conexao, [&](Connection& c) { return deleteRecord(c); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_ProtegeAreaReg(CONEXAO conexao, std::uint16_t offset,
                                                     std::uint16_t tamanho) {
  return withConnection(conexao, [&](Connection& c) {
    c.protectedOffset = offset;
    c.protectedLength = tamanho;
    return DB_OK;
  });
}
