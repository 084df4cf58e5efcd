/*
 * Keeps the process-wide tables of connections and index states, and does the record and file work
 * on them. Handles and state numbers are positions plus one, so 0 can mean none. A connection's
 * slots hold only state numbers; the trees live in the second table and are reached through it.
 * Closing a table flushes the indexes, then the table file, and only after full success removes
 * the crash marker; releasing the connection itself is a separate step.
 */
#include "connection.h"

#include <cstring>

#include "crash_marker.h"
#include "file_at.h"
#include "keys.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"

namespace kx::kxdb {

namespace {
std::array<std::unique_ptr<Connection>, kMaxConnections>& connections() {
  static std::array<std::unique_ptr<Connection>, kMaxConnections> table;
  return table;
}
std::array<std::unique_ptr<IndexTree>, kMaxIndexStates>& indexStates() {
  static std::array<std::unique_ptr<IndexTree>, kMaxIndexStates> table;
  return table;
}
}  // namespace

// Defined here, where crash_marker.h is included: the header only declares CrashMarker, and
// unique_ptr needs the complete type to destroy it.
Connection::Connection() = default;
Connection::~Connection() = default;

Connection* connectionOf(CONEXAO handle) {
  if (handle < 1 || handle > kMaxConnections) return nullptr;
  return connections()[handle - 1].get();
}

// Takes the lowest free place, so a released handle value is soon given out again. With all places
// taken, the handle is left unwritten.
int takeConnection(CONEXAO* handle) {
  for (int i = 0; i < kMaxConnections; ++i) {
    if (!connections()[i]) {
      connections()[i] = std::make_unique<Connection>();
      *handle = i + 1;
      return 0;
    }
  }
  return DB_SEM_SLOT;
}

// Does no range check, so the handle must be a valid one. Call closeTable first: destroying a
// Connection neither closes its table handle nor frees its index states.
void releaseConnection(CONEXAO handle) { connections()[handle - 1].reset(); }

IndexTree* indexState(int number) {
  if (number < 1 || number > kMaxIndexStates) return nullptr;
  return indexStates()[number - 1].get();
}

// Owns the tree from the call on: when no place is free, it is destroyed on return.
int takeIndexState(std::unique_ptr<IndexTree> tree) {
  for (int i = 0; i < kMaxIndexStates; ++i) {
    if (!indexStates()[i]) {
      indexStates()[i] = std::move(tree);
      return i + 1;
    }
  }
  return DB_SEM_SLOT;
}

void releaseIndexState(int number) {
  if (number >= 1 && number <= kMaxIndexStates) indexStates()[number - 1].reset();
}

// A free slot has number 0, which indexState answers with null; flushTable relies on this to skip
// it.
IndexTree* treeOf(Connection& c, int slot) { return indexState(c.slots[slot].number); }

bool& reindexMode() {
  static bool on = false;
  return on;
}

bool nameFits(const char* name) { return name != nullptr && std::strlen(name) <= kMaxNameLength; }

std::string filePath(const std::string& directory, const std::string& name, const char* extension) {
  bool hasExtension = false;
  // Only a dot among the last five characters counts: "a.html" keeps its name, while "a.backup"
  // still gets the extension. A backslash ends the search, so a dot in a folder name is not taken
  // for one.
  for (std::size_t back = 0; back < 5 && back < name.size(); ++back) {
    char c = name[name.size() - 1 - back];
    if (c == '\\') break;
    if (c == '.') hasExtension = true;
  }
  return directory + name + (hasExtension ? "" : extension);
}

bool flushFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  // The backslash is kept so that a file in a drive's root gives "C:\" and not "C:", which means
  // the current folder of that drive.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return platform::flushDirectory(folder.c_str());
}

int recountRecords(Connection& c) {
  // Whatever asked for the size may change it next (a pack, a rebuild).
  c.countIsOwn = false;
  // With recount at 0 the known count stands and the file is not asked.
  if (c.recount == 0 || c.table == 0) return DB_OK;
  std::int32_t size = FileSize(c.table);
  if (size < 0) return DB_ERRO_LEITURA;
  // A file cut back into its header holds no record.
  c.recordCount =
      size < c.layout.dataOffset ? 0 : (size - c.layout.dataOffset) / c.layout.recordLength;
  return DB_OK;
}

namespace {
// Computed in 64 bits, because the product can pass what a 32-bit file position holds; such a
// record is refused instead of wrapping to a wrong place.
bool recordPosition(const Connection& c, std::int32_t number, std::int32_t* at) {
  std::int64_t position =
      c.layout.dataOffset + static_cast<std::int64_t>(number) * c.layout.recordLength;
  if (number < 0 || position > 0x7FFFFFFF) return false;
  *at = static_cast<std::int32_t>(position);
  return true;
}
}  // namespace

int readRecord(Connection& c, std::int32_t number, std::uint8_t* buffer) {
  // A lookup by index reads no size first: only a record past the count
  // known asks whether the table has grown since.
  if (number >= c.recordCount) {
    int counted = recountRecords(c);
    if (counted != DB_OK && number >= 0) return counted;
  }
  std::int32_t at = 0;
  if (number < 0 || number >= c.recordCount || !recordPosition(c, number, &at)) {
    return DB_FIM_ARQUIVO;
  }
  // A read the platform refuses is a failure (-1); one that stops short,
  // the table cut since it was counted, a read error (-8) or, when nothing
  // was left, the end of the file.
  std::uint32_t got = 0;
  if (!platform::readFileAt(c.table, buffer, c.layout.recordLength, static_cast<std::uint32_t>(at),
                            &got)) {
    return DB_ERRO;
  }
  if (got == 0) return DB_FIM_ARQUIVO;
  if (got < c.layout.recordLength) return DB_ERRO_LEITURA;
  // The high bit of the first byte marks a deleted record; the buffer is filled all the same.
  return (buffer[0] & 0x80) != 0 ? DB_REGISTRO_EXCLUIDO : DB_OK;
}

int writeRecord(Connection& c, std::int32_t number, const std::uint8_t* buffer,
                bool keepProtected) {
  std::int32_t at = 0;
  if (number < 0 || number >= c.recordCount || !recordPosition(c, number, &at)) {
    return DB_FIM_ARQUIVO;
  }
  if (FileSeek(c.table, at, 0) != at) return DB_ERRO_GRAVACAO;
  const std::uint32_t length = c.layout.recordLength;
  // With nothing protected, both bounds equal the length and one write covers the record. For
  // length 100 and a protected range of 10 at 40, bytes 0 to 39 and 50 to 99 are written and the
  // ten between stay as on disk.
  std::uint32_t from = length, to = length;
  if (keepProtected && c.protectedLength != 0 && c.protectedOffset < length) {
    // A range past the record's end is cut at it.
    from = c.protectedOffset;
    to = std::min<std::uint32_t>(length, from + c.protectedLength);
  }
  if (from > 0 && FileWrite(c.table, buffer, from) != 1) return DB_ERRO;
  if (to < length) {
    if (FileSeek(c.table, at + static_cast<std::int32_t>(to), 0) !=
        at + static_cast<std::int32_t>(to)) {
      return DB_ERRO_GRAVACAO;
    }
    if (FileWrite(c.table, buffer + to, length - to) != 1) return DB_ERRO;
  }
  return DB_OK;
}

KeyField keyFieldOf(const Connection& c, std::uint16_t field) {
  const Field& f = c.layout.fields[field];
  return KeyField{f.type, f.width()};
}

int recordEntries(Connection& c, std::int32_t number, std::uint8_t* record, bool strict,
                  std::array<Entry, kMaxIndexes>* entries) {
  for (int i = 0; i < kMaxIndexes; ++i) {
    const IndexSlot& slot = c.slots[i];
    if (slot.number == 0) continue;
    const KeyField key = keyFieldOf(c, slot.field);
    std::uint8_t* value = record + c.layout.fieldOffset(slot.field);
    if (key.type == TC_NUMERICO && !normalizeNumericText(value, key.length) && strict) {
      // Entries of earlier slots are already filled in by now, so after a failure the array must
      // not be used.
      return DB_CAMPO_INVALIDO;
    }
    Entry& entry = (*entries)[i];
    entry.record = static_cast<std::uint32_t>(number);
    entry.child = -1;
    buildKey(key, value, entry.key.data());
  }
  return DB_OK;
}

// A failed index does not stop the rest from being flushed; the first error is the one returned.
int flushTable(Connection& c) {
  int result = DB_OK;
  bool allIndexesGood = true;
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree == nullptr) continue;
    int flushed = tree->flush();
    if (flushed != 0) {
      allIndexesGood = false;
      if (result == DB_OK) result = DB_ERRO_GRAVACAO;
    }
  }
  if (c.table != 0 && c.writable() && FileFlush(c.table) != 1 && result == DB_OK) {
    result = DB_ERRO_GRAVACAO;
  }
  // Releasing deletes the marker file, so it waits until indexes and table are all flushed;
  // earlier, a crash would leave changed indexes with no list to rebuild from.
  if (result == DB_OK && allIndexesGood && c.marker) c.marker->release();
  return result;
}

int closeTable(Connection& c) {
  int result = c.table != 0 ? flushTable(c) : DB_OK;
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexSlot& slot = c.slots[i];
    if (slot.number == 0) continue;
    IndexTree* tree = indexState(slot.number);
    if (tree != nullptr && tree->close() != 0 && result == DB_OK) result = DB_ERRO_GRAVACAO;
    // The state is freed even when its close failed, or its place would stay taken for the whole
    // process.
    releaseIndexState(slot.number);
    slot = IndexSlot{};
  }
  if (c.table != 0 && FileClose(c.table) != 1 && result == DB_OK) result = DB_ERRO_GRAVACAO;
  c.table = 0;
  // A marker still held stays on disk: something failed, and the next open
  // rebuilds the indexes it lists.
  c.marker.reset();
  c.layout = TableLayout{};
  c.indexCount = 0;
  c.current = -1;
  c.recordCount = 0;
  c.othersDenied = false;
  c.countIsOwn = false;
  c.fileWritable = false;
  c.currentRecord = 0;
  c.hasCurrent = false;
  return result;
}

}  // namespace kx::kxdb
