// The process-wide tables of the library: forty connections and 32 index
// states, and what every export shares (paths, record reads and writes, the
// index entries of the current record).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index_tree.h"
#include "kx/kxdb.h"
#include "kx/storeaccess/wrappers.h"
#include "table_format.h"

namespace kx::kxdb {

inline constexpr int kMaxConnections = 40;
inline constexpr int kMaxIndexStates = 32;
inline constexpr int kMaxIndexes = 10;
inline constexpr std::size_t kMaxNameLength = 13;
inline constexpr std::size_t kMaxDirectoryLength = 254;

class CrashMarker;

struct IndexSlot {
  int number = 0;  // index state 1..32; 0 = slot free
  std::uint16_t field = 0;
  std::uint32_t flags = 0;
  std::string name;
  Entry entry;  // the current record's entry
};

struct Connection {
  std::string directory;  // with a trailing backslash, or empty
  KXHANDLE table = 0;
  std::string tableName;
  TableLayout layout;
  std::array<IndexSlot, kMaxIndexes> slots;
  int indexCount = 0;
  int current = -1;  // slot of the current order; -1 record numbers
  std::int32_t recordCount = 0;
  std::uint16_t openFlags = 0;
  // The table file was opened for writing: a table made anew always is,
  // one opened is when its flags ask for it.
  bool fileWritable = false;
  std::int32_t currentRecord = 0;
  bool hasCurrent = false;  // the entries describe a record read or written
  std::uint16_t protectedOffset = 0;
  std::uint16_t protectedLength = 0;
  std::int32_t recount = 1;
  // The table was opened denying others writing (a table made anew, or
  // opened with DB_CRIA, shares fully), so only this connection changes its
  // size.
  bool othersDenied = false;
  // The record count is the one this connection's own last insert left, and
  // with `othersDenied` it still stands: the next insert needs no size query.
  bool countIsOwn = false;
  std::int32_t lockValue = 1;
  // The index entries stepped over by the walk steps in one direction since
  // the current record was last read or rewritten otherwise: a walk that
  // steps over more entries than the table has records meets some twice.
  std::int32_t stepsTaken = 0;
  int stepDirection = 0;  // 1 forward, -1 backward, 0 none since
  std::unique_ptr<CrashMarker> marker;

  Connection();
  ~Connection();
  bool writable() const { return fileWritable; }
};

// The connection behind a handle, or null for a bad or unconnected one.
Connection* connectionOf(CONEXAO handle);
int takeConnection(CONEXAO* handle);
void releaseConnection(CONEXAO handle);

// Index states 1..32.
IndexTree* indexState(int number);
int takeIndexState(std::unique_ptr<IndexTree> tree);  // number, or -3
void releaseIndexState(int number);

IndexTree* treeOf(Connection& c, int slot);

// While on, inserts add index entries only (the maintenance operations).
bool& reindexMode();

// A file's path: directory, name, and the extension when the name has none.
std::string filePath(const std::string& directory, const std::string& name, const char* extension);
bool nameFits(const char* name);
// Flushes the folder that holds `path`, so files made or renamed in it stay.
bool flushFolderOf(const std::string& path);

// The record count from the file size. A size the platform will not tell
// leaves the count as it was and answers -8: never an empty table.
int recountRecords(Connection& c);
int readRecord(Connection& c, std::int32_t number, std::uint8_t* buffer);
int writeRecord(Connection& c, std::int32_t number, const std::uint8_t* buffer, bool keepProtected);

// The index entries a record gives, slot by slot. `strict`: a numeric-text
// field that is not all digits fails (-11); else its key is built as it is.
int recordEntries(Connection& c, std::int32_t number, std::uint8_t* record, bool strict,
                  std::array<Entry, kMaxIndexes>* entries);
KeyField keyFieldOf(const Connection& c, std::uint16_t field);

// Appends a record as record number `recordCount` and inserts its entries
// (in reindex mode the entries only).
int insertRecord(Connection& c, std::uint8_t* record);

// Closes every index and the table; the first failure.
int closeTable(Connection& c);
int flushTable(Connection& c);

}  // namespace kx::kxdb
