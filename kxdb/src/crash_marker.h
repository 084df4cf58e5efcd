// Index files are written back lazily, so between a change and the next
// flush they do not match their table on disk. Before the first change after
// an open or a flush, a small file beside the table lists the attached
// indexes; the writer keeps it open (and so held) and deletes it after a good
// flush or close. An open that finds a marker nobody holds knows that its
// writer died mid-way and rebuilds the indexes it lists from the table.
// The list's first line names the table's file (its name in the folder), so
// a marker is known for this table's own and no other's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/storeaccess/wrappers.h"

namespace kx::kxdb {

struct MarkedIndex {
  std::string name;
  std::uint16_t field = 0;
  std::uint32_t flags = 0;
};

struct MarkedList {
  std::string table;  // the table's file name, without its folder
  std::vector<MarkedIndex> indexes;
};

class CrashMarker {
 public:
  // Writes and flushes the list of the table file `table` (its name without
  // the folder), keeping the file held; null when it cannot.
  static std::unique_ptr<CrashMarker> take(const std::string& path, const std::string& table,
                                           const std::vector<MarkedIndex>& indexes);
  // Whether a marker is left behind by a writer that is gone: present and
  // held by nobody. Its list goes to `list`; a line that is no line of a
  // marker leaves `readable` false.
  static bool orphaned(const std::string& path, MarkedList* list, bool* readable);
  // The indexes of a list to rebuild for the table file `table` (its name
  // without the folder): each file once. False when the list is no list of
  // that table's: another table's, a name that is not an index file of the
  // folder, one file listed on two fields, more files than a table has.
  static bool ownIndexes(const MarkedList& list, const std::string& table,
                         std::vector<MarkedIndex>* indexes);
  // Whether a listed name can only be an index file in the table's own
  // folder: a plain name, without a folder, a drive or an extension other
  // than ".idx".
  static bool ownIndexName(const std::string& name);
  static void remove(const std::string& path);
  static std::string pathFor(const std::string& tablePath);

  ~CrashMarker();
  CrashMarker(const CrashMarker&) = delete;
  CrashMarker& operator=(const CrashMarker&) = delete;

  // Rewrites the list (an index attached while held); false when it cannot.
  bool update(const std::vector<MarkedIndex>& indexes);
  // Closes and deletes the marker: the indexes on disk match the table.
  void release();
  bool held() const { return file_ != 0; }

 private:
  CrashMarker(std::string path, std::string table, KXHANDLE file)
      : path_(std::move(path)), table_(std::move(table)), file_(file) {}
  std::string path_;
  std::string table_;
  std::string written_;  // the list on disk
  KXHANDLE file_;
};

}  // namespace kx::kxdb
