// Index files are written back lazily, so between a change and the next
// flush they do not match their table on disk. Before the first change after
// an open or a flush, a small file beside the table lists the attached
// indexes; the writer keeps it open (and so held) and deletes it after a good
// flush or close. An open that finds a marker nobody holds knows that its
// writer died mid-way and rebuilds the indexes it lists from the table.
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

class CrashMarker {
 public:
  // Writes and flushes the list, keeping the file held; null when it cannot.
  static std::unique_ptr<CrashMarker> take(const std::string& path,
                                           const std::vector<MarkedIndex>& indexes);
  // Whether a marker is left behind by a writer that is gone: present and
  // held by nobody. Its list goes to `indexes`; a list that cannot be read
  // leaves `readable` false.
  static bool orphaned(const std::string& path, std::vector<MarkedIndex>* indexes, bool* readable);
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
  CrashMarker(std::string path, KXHANDLE file) : path_(std::move(path)), file_(file) {}
  std::string path_;
  KXHANDLE file_;
};

}  // namespace kx::kxdb
