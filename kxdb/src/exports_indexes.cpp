// Attaching indexes and choosing the current order.
#include <cstring>

#include "connection.h"
#include "export_guard.h"
#include "table_rebuild.h"

using namespace kx::kxdb;

namespace {

// Folds only ASCII a to z, so bytes above 0x7F must match exactly. The length test comes first,
// which keeps b[i] within its string; b must not be null.
bool sameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The first field of that name, the field count when none, -1 for null.
std::int32_t fieldByName(const Connection& c, const char* name) {
  // Both special answers steer the callers: -1 makes attach do nothing and chooseOrder drop the
  // index order, while an unknown name in a table of 5 fields gives 5, which fails their range
  // check as DB_CAMPO_INVALIDO.
  if (name == nullptr) return -1;
  for (std::size_t i = 0; i < c.layout.fields.size(); ++i) {
    if (sameName(c.layout.fields[i].name, name)) return static_cast<std::int32_t>(i);
  }
  return static_cast<std::int32_t>(c.layout.fields.size());
}

int attach(Connection& c, const char* name, std::int32_t field, std::uint32_t flags) {
  // Tested before the table, so a null field name answers DB_OK even with no table open.
  if (field == -1) return DB_OK;
  if (c.table == 0) return DB_ERRO;
  if (field < 0 || field >= static_cast<std::int32_t>(c.layout.fields.size())) {
    return DB_CAMPO_INVALIDO;
  }
  if (!nameFits(name)) return DB_ERRO;
  const KeyField key = keyFieldOf(c, static_cast<std::uint16_t>(field));
  if (key.length > kMaxKeyLength) return DB_CAMPO_INVALIDO;
  int slot = -1;
  // A slot whose number is 0 is free; the lowest one is taken, and nothing is stored in it until
  // the tree is open and registered.
  for (int i = 0; i < kMaxIndexes && slot < 0; ++i) {
    if (c.slots[i].number == 0) slot = i;
  }
  if (c.indexCount >= kMaxIndexes || slot < 0) return DB_SEM_SLOT;
  const std::string path = filePath(c.directory, name, ".idx");
  // Only the low 16 bits of the caller's flags reach the tree, joined with those the connection
  // was opened with.
  const std::uint32_t openFlags = (flags & 0xFFFFu) | c.openFlags;
  const bool equalKeys = (flags & DB_DUPLICADAS) != 0;
  const bool creating = (flags & DB_CRIA_INDICE) != 0;
  // Recreating an index over a table that has records empties it until the
  // caller refills it: a program that dies in between must not leave an
  // empty index that the next open trusts, so the marker names it first.
  if (creating && c.writable()) {
    // The count decides below whether a marker is needed; a stale zero would skip it.
    const int counted = recountRecords(c);
    if (counted != DB_OK) return counted;
  }
  if (creating && c.writable() && c.recordCount > 0) {
    std::vector<MarkedIndex> list = attachedIndexes(c);
    // The new index has no slot yet, so attachedIndexes cannot list it and it is added by hand.
    list.push_back({name, static_cast<std::uint16_t>(field), flags & ~DB_CRIA_INDICE});
    if (!markIndexes(c, list)) return DB_ERRO_GRAVACAO;
  }
  std::unique_ptr<IndexTree> tree;
  int result = creating ? IndexTree::create(path, openFlags, key, equalKeys, &tree)
                        : IndexTree::open(path, openFlags, key, equalKeys, &tree);
  if (result != DB_OK) return result;
  int number = takeIndexState(std::move(tree));
  // A negative number is an error code, returned while the slots and indexCount are still
  // unchanged.
  if (number < 0) return number;
  IndexSlot& s = c.slots[slot];
  s.number = number;
  s.field = static_cast<std::uint16_t>(field);
  s.flags = flags & ~DB_CRIA_INDICE;
  s.name = name;
  s.entry = Entry{};
  ++c.indexCount;
  // A held marker must name every index that may change before the flush.
  if (c.marker && c.marker->held()) c.marker->update(attachedIndexes(c));
  return DB_OK;
}

// Stores the slot, not the field: if field 2 is indexed in slot 0, current becomes 0. With -1,
// walks go by record number. A failed choice keeps the previous order.
int chooseOrder(Connection& c, std::int32_t field) {
  if (field == -1) {
    c.current = -1;
    return DB_OK;
  }
  if (field < 0 || field >= static_cast<std::int32_t>(c.layout.fields.size())) {
    return DB_CAMPO_INVALIDO;
  }
  for (int i = 0; i < kMaxIndexes; ++i) {
    // When two indexes share a field, the lower slot wins.
    if (c.slots[i].number != 0 && c.slots[i].field == field) {
      c.current = i;
      return DB_OK;
    }
  }
  return DB_CAMPO_INVALIDO;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_AssociaIndiceId(CONEXAO conexao, const char* indice,
                                                      std::int32_t campo, std::uint32_t flags) {
  // Runs without withTable because attach checks for an open table itself, after letting field -1
  // through.
  return withConnection(conexao, [&](Connection& c) { return attach(c, indice, campo, flags); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_AssociaIndice(CONEXAO conexao, const char* indice,
                                                    const char* campo, std::uint32_t flags) {
  return withConnection(
      conexao, [&](Connection& c) { return attach(c, indice, fieldByName(c, campo), flags); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_IndiceAtualId(CONEXAO conexao, std::int32_t campo) {
  return withConnection(conexao, [&](Connection& c) { return chooseOrder(c, campo); });
}

KXDB_API std::int32_t KXDB_CALL DBASE_IndiceAtual(CONEXAO conexao, const char* campo) {
  return withConnection(conexao,
                        [&](Connection& c) { return chooseOrder(c, fieldByName(c, campo)); });
}
