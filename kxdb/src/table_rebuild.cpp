/*
 * Keeps the crash marker listing the indexes at stake, and makes index files anew from the table.
 * markBeforeChange takes a marker for the attached indexes unless one is already held; markIndexes
 * writes the given list either way. rebuildIndexes works through such a list one index at a time,
 * reading the whole table for each.
 */
#include "table_rebuild.h"

#include "keys.h"

namespace kx::kxdb {

std::vector<MarkedIndex> attachedIndexes(const Connection& c) {
  std::vector<MarkedIndex> list;
  for (const IndexSlot& slot : c.slots) {
    if (slot.number != 0) list.push_back({slot.name, slot.field, slot.flags});
  }
  return list;
}

bool markIndexes(Connection& c, const std::vector<MarkedIndex>& indexes) {
  if (c.marker && c.marker->held()) return c.marker->update(indexes);
  const std::string table = filePath(c.directory, c.tableName, ".dat");
  c.marker =
      CrashMarker::take(CrashMarker::pathFor(table), table.substr(c.directory.size()), indexes);
  return c.marker != nullptr;
}

int markBeforeChange(Connection& c) {
  // A held marker keeps the list it has; markIndexes is what replaces it.
  if (c.marker && c.marker->held()) return DB_OK;
  return markIndexes(c, attachedIndexes(c)) ? DB_OK : DB_ERRO_GRAVACAO;
}

int rebuildIndexes(Connection& c, const std::vector<MarkedIndex>& indexes) {
  std::vector<std::uint8_t> record(c.layout.recordLength);
  for (const MarkedIndex& index : indexes) {
    // Checked before this index's file is created, but the indexes listed ahead of it have been
    // rebuilt by then.
    if (index.name.empty() || index.name.size() > kMaxNameLength ||
        index.field >= c.layout.fields.size()) {
      return DB_CABECALHO_INVALIDO;
    }
    const KeyField key = keyFieldOf(c, index.field);
    if (key.length > kMaxKeyLength) return DB_CABECALHO_INVALIDO;
    std::unique_ptr<IndexTree> tree;
    int result = IndexTree::create(filePath(c.directory, index.name, ".idx"),
                                   (index.flags & 0xFFFFu) | c.openFlags, key,
                                   (index.flags & DB_DUPLICADAS) != 0, &tree);
    if (result != DB_OK) return result;
    const std::size_t offset = c.layout.fieldOffset(index.field);
    for (std::int32_t n = 0; n < c.recordCount; ++n) {
      result = readRecord(c, n, record.data());
      if (result == DB_REGISTRO_EXCLUIDO) continue;
      if (result != DB_OK) return result;
      std::uint8_t* value = record.data() + offset;
      // A numeric text that cannot be normalized leaves the record out of this index, without
      // failing the rebuild.
      if (key.type == TC_NUMERICO && !normalizeNumericText(value, key.length)) continue;
      // Zeroed for each record, so no byte of the previous key can linger.
      std::array<std::uint8_t, kMaxKeyLength> built{};
      buildKey(key, value, built.data());
      // Records go in from number 0 up, so of two equal keys in a unique index the lower-numbered
      // record stays.
      result = tree->insert(static_cast<std::uint32_t>(n), built.data());
      // The first record keeps a key that a unique index holds once.
      if (result != DB_OK && result != DB_ERRO) return result;
    }
    result = tree->close();
    if (result != DB_OK) return result;
  }
  return DB_OK;
}

}  // namespace kx::kxdb
