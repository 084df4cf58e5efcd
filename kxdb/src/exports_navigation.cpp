// Reading and walking: by key or record number, in the current order.
#include <cstring>
#include <vector>

#include "connection.h"
#include "export_guard.h"

using namespace kx::kxdb;

namespace {

// What a read by record number does with a record that carries the
// deletion mark: a walk steps onto it (it becomes current, and the next step
// goes on from it); a lookup hands its bytes back with -20 and leaves the
// current record where it was.
enum class Deleted { kSkipped, kHandedBack, kCurrent };

// Reads record `number`; a record read (live, or deleted as `deleted` says)
// becomes current, its index entries are refreshed and it goes to `buffer`.
// A record reached through the current index's entry `via` must carry that
// entry's key: a damaged entry answers -4, never another record.
int takeRecord(Connection& c, std::int32_t number, void* buffer, Deleted deleted,
               const Entry* via = nullptr) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  int result = readRecord(c, number, record.data());
  if (result == DB_REGISTRO_EXCLUIDO && deleted == Deleted::kHandedBack) {
    if (buffer != nullptr) std::memcpy(buffer, record.data(), record.size());
    return result;
  }
  if (result != DB_OK && !(deleted == Deleted::kCurrent && result == DB_REGISTRO_EXCLUIDO)) {
    return result;
  }
  std::array<Entry, kMaxIndexes> entries;
  for (int i = 0; i < kMaxIndexes; ++i) entries[i] = c.slots[i].entry;
  recordEntries(c, number, record.data(), false, &entries);
  if (via != nullptr && c.current >= 0) {
    const IndexTree* tree = treeOf(c, c.current);
    if (tree != nullptr &&
        compareKeys(tree->field(), entries[c.current].key.data(), via->key.data()) != 0) {
      return DB_CABECALHO_INVALIDO;
    }
  }
  for (int i = 0; i < kMaxIndexes; ++i) c.slots[i].entry = entries[i];
  c.currentRecord = number;
  c.hasCurrent = true;
  c.stepDirection = 0;
  if (buffer != nullptr) std::memcpy(buffer, record.data(), record.size());
  return result;
}

IndexTree* currentTree(Connection& c) { return c.current < 0 ? nullptr : treeOf(c, c.current); }

std::array<std::uint8_t, kMaxKeyLength> keyOf(Connection& c, const void* value) {
  std::array<std::uint8_t, kMaxKeyLength> key{};
  buildKey(keyFieldOf(c, c.slots[c.current].field), value, key.data());
  return key;
}

std::int32_t recordNumber(const void* key) {
  std::int32_t number = 0;
  if (key != nullptr) std::memcpy(&number, key, sizeof number);
  return number;
}

// Steps the index with `step` until a live record is read; `advances` vets
// each entry stepped onto before its record is read. A damaged index can hold
// more entries than the table has records, or lead back to entries already
// passed: a walk over more of them than that is not ending, and answers -4.
template <typename Step, typename Advances>
int walk(Connection& c, IndexTree* tree, void* buffer, std::int32_t* stepped, Step step,
         Advances advances) {
  for (;;) {
    Entry entry;
    int result = step(tree, &entry);
    if (result != DB_OK) return result;
    // The count is read again only when the walk has gone past it.
    if (++*stepped > c.recordCount) recountRecords(c);
    if (*stepped > c.recordCount || !advances(entry)) return DB_CABECALHO_INVALIDO;
    result =
        takeRecord(c, static_cast<std::int32_t>(entry.record), buffer, Deleted::kSkipped, &entry);
    if (result != DB_REGISTRO_EXCLUIDO) return result;
  }
}

// Puts the index cursor back on the current record's entry; false when the
// entry is gone and the cursor stands on the first greater one instead.
int positionOnCurrent(Connection& c, IndexTree* tree, bool* onEntry) {
  const Entry& entry = c.slots[c.current].entry;
  *onEntry = true;
  // Mostly the cursor still stands where the last step left it.
  Entry atCursor;
  if (tree->current(&atCursor) == DB_OK && atCursor.record == entry.record &&
      std::memcmp(atCursor.key.data(), entry.key.data(), tree->field().length) == 0) {
    return DB_OK;
  }
  int result = tree->locate(entry.record, entry.key.data());
  if (result != DB_NAO_ENCONTRADO) return result;
  *onEntry = false;
  Entry found;
  return tree->searchEqualOrGreater(entry.key.data(), &found);
}

enum class Direction { kForward, kBackward };

int stepIndex(IndexTree* tree, Entry* entry, Direction direction) {
  return direction == Direction::kForward ? tree->next(entry) : tree->previous(entry);
}

// DBASE_Primeiro and DBASE_Ultimo: the first live record from one end.
int walkFromEnd(Connection& c, void* buffer, Direction direction) {
  const bool forward = direction == Direction::kForward;
  IndexTree* tree = currentTree(c);
  if (tree == nullptr) {
    const int counted = recountRecords(c);
    if (counted != DB_OK) return counted;
    return takeRecord(c, forward ? 0 : c.recordCount - 1, buffer, Deleted::kCurrent);
  }
  int result = forward ? tree->first() : tree->last();
  if (result != DB_OK) return result;
  std::int32_t stepped = 0;
  return walk(
      c, tree, buffer, &stepped,
      [direction](IndexTree* t, Entry* e) { return stepIndex(t, e, direction); },
      [](const Entry&) { return true; });
}

// DBASE_Proximo and DBASE_Anterior: the next live record from the current
// one, which may have gone from the index since it was read. Every step must
// move on in the index's order: an entry that orders before the current one
// (or is the current one again) means the index does not match its table.
int walkFromCurrent(Connection& c, void* buffer, Direction direction) {
  const bool forward = direction == Direction::kForward;
  IndexTree* tree = currentTree(c);
  if (tree == nullptr) {
    const int counted = recountRecords(c);
    if (counted != DB_OK) return counted;
    if (!forward && c.currentRecord <= 0) return DB_FIM_ARQUIVO;
    return takeRecord(c, c.currentRecord + (forward ? 1 : -1), buffer, Deleted::kCurrent);
  }
  bool onEntry = true;
  const bool fromCurrent = c.hasCurrent;
  const Entry from = c.slots[c.current].entry;
  if (fromCurrent) {
    int result = positionOnCurrent(c, tree, &onEntry);
    // Gone, and no greater entry either: the previous one is the last.
    if (!forward && result == DB_NAO_ENCONTRADO) result = tree->last();
    if (result != DB_OK) return result;
  }
  const int sign = forward ? 1 : -1;
  std::int32_t stepped = c.stepDirection == sign ? c.stepsTaken : 0;
  const KeyField field = tree->field();
  auto advances = [&](const Entry& to) {
    if (!fromCurrent) return true;
    const int order = compareKeys(field, to.key.data(), from.key.data()) * sign;
    return order > 0 || (order == 0 && to.record != from.record);
  };
  int result;
  if (forward && !onEntry) {
    // The current entry is gone: the first greater one is the next.
    bool first = true;
    result = walk(
        c, tree, buffer, &stepped,
        [&first](IndexTree* t, Entry* e) {
          if (!first) return t->next(e);
          first = false;
          return t->current(e);
        },
        advances);
  } else {
    result = walk(
        c, tree, buffer, &stepped,
        [direction](IndexTree* t, Entry* e) { return stepIndex(t, e, direction); }, advances);
  }
  if (result == DB_OK) {
    c.stepDirection = sign;
    c.stepsTaken = stepped;
  }
  return result;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Le(CONEXAO conexao, const void* chave, void* registro) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (chave == nullptr) return DB_ERRO;
    IndexTree* tree = currentTree(c);
    if (tree == nullptr) {
      const int counted = recountRecords(c);
      if (counted != DB_OK) return counted;
      return takeRecord(c, recordNumber(chave), registro, Deleted::kHandedBack);
    }
    Entry entry;
    int result = tree->exactSearch(keyOf(c, chave).data(), &entry);
    if (result != DB_OK) return result;
    return takeRecord(c, static_cast<std::int32_t>(entry.record), registro, Deleted::kSkipped,
                      &entry);
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Localiza(CONEXAO conexao, const void* chave, void* registro) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (chave == nullptr) return DB_ERRO;
    IndexTree* tree = currentTree(c);
    if (tree == nullptr) {
      const int counted = recountRecords(c);
      if (counted != DB_OK) return counted;
      return takeRecord(c, recordNumber(chave), registro, Deleted::kHandedBack);
    }
    Entry entry;
    int result = tree->searchEqualOrGreater(keyOf(c, chave).data(), &entry);
    if (result != DB_OK) return result;
    return takeRecord(c, static_cast<std::int32_t>(entry.record), registro, Deleted::kSkipped,
                      &entry);
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Existe(CONEXAO conexao, const void* chave) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (chave == nullptr) return DB_ERRO;
    IndexTree* tree = currentTree(c);
    if (tree == nullptr) {
      const int counted = recountRecords(c);
      if (counted != DB_OK) return counted;
      std::int32_t number = recordNumber(chave);
      return number >= 0 && number < c.recordCount ? DB_OK : DB_NAO_ENCONTRADO;
    }
    Entry entry;
    return tree->exactSearch(keyOf(c, chave).data(), &entry);
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Posiciona(CONEXAO conexao, POSICAO* posicao, void* registro) {
  return withTable(conexao, [&](Connection& c) -> std::int32_t {
    if (posicao == nullptr) return DB_ERRO;
    IndexTree* tree = currentTree(c);
    // A saved position is an index entry: without an index there is none.
    if (tree == nullptr) return DB_CAMPO_INVALIDO;
    const std::uint16_t length = tree->field().length;
    if (registro == nullptr) {
      const Entry& entry = c.slots[c.current].entry;
      posicao->registro = static_cast<std::int32_t>(entry.record);
      std::memset(posicao->chave, 0, sizeof posicao->chave);
      std::memcpy(posicao->chave, entry.key.data(), length);
      return DB_OK;
    }
    Entry saved;
    saved.record = static_cast<std::uint32_t>(posicao->registro);
    std::memcpy(saved.key.data(), posicao->chave, length);
    int result = tree->locate(saved.record, saved.key.data());
    if (result != DB_OK) return result;
    // A unique index finds the key alone: held by another record now, the
    // saved entry is gone all the same.
    Entry found;
    if (tree->current(&found) != DB_OK || found.record != saved.record) return DB_NAO_ENCONTRADO;
    recountRecords(c);
    return takeRecord(c, posicao->registro, registro, Deleted::kSkipped, &saved);
  });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Primeiro(CONEXAO conexao, void* registro) {
  return withTable(conexao,
                   [&](Connection& c) { return walkFromEnd(c, registro, Direction::kForward); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Ultimo(CONEXAO conexao, void* registro) {
  return withTable(conexao,
                   [&](Connection& c) { return walkFromEnd(c, registro, Direction::kBackward); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Proximo(CONEXAO conexao, void* registro) {
  return withTable(
      conexao, [&](Connection& c) { return walkFromCurrent(c, registro, Direction::kForward); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_Anterior(CONEXAO conexao, void* registro) {
  return withTable(
      conexao, [&](Connection& c) { return walkFromCurrent(c, registro, Direction::kBackward); });
}
