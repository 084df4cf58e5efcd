// One attached index file: the B-tree over one field, its root kept in
// memory, a cursor, and a write-back cache of eight pages.
//
// Every page read is checked (its address, used bytes, links and kind) before
// it is used, so a damaged file gives -8 instead of a wrong walk. A tree that
// failed part way through a change is marked damaged: it is never flushed
// over its file, and the table's crash marker makes the next open rebuild it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "index_format.h"
#include "keys.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::kxdb {

// The deepest tree the format can hold within a 2 GB file with at least two
// children per inner page is about 21 levels; the cursor path has room for
// more, and an insert that could need a deeper one is refused before it
// changes anything.
inline constexpr int kMaxLevels = 32;
inline constexpr int kCacheSlots = 8;

// An entry as the callers hand it over: record number, child, key.
struct Entry {
  std::uint32_t record = 0;
  std::int32_t child = -1;
  std::array<std::uint8_t, kMaxKeyLength> key{};
};

class IndexTree {
 public:
  // Attach. `flags` are open flags (write access, sharing); 0 or a result code.
  static int create(const std::string& path, std::uint32_t flags, KeyField field, bool equalKeys,
                    std::unique_ptr<IndexTree>* tree);
  static int open(const std::string& path, std::uint32_t flags, KeyField field, bool equalKeys,
                  std::unique_ptr<IndexTree>* tree);
  ~IndexTree();
  IndexTree(const IndexTree&) = delete;
  IndexTree& operator=(const IndexTree&) = delete;

  // Writes the root area and dirty pages, then flushes the file. -7 when a
  // write fails or the tree is damaged.
  int flush();
  // As flush without the platform flush, then closes the file.
  int close();

  int insert(std::uint32_t record, const std::uint8_t* key);
  int remove(std::uint32_t record, const std::uint8_t* key);
  // Cursor on the entry equal to the key (with equal keys, the first of them
  // in order); 0 and the entry, or -2.
  int exactSearch(const std::uint8_t* key, Entry* out);
  // Cursor on the first entry equal to or greater than the key.
  int searchEqualOrGreater(const std::uint8_t* key, Entry* out);
  // Cursor on exactly (record, key).
  int locate(std::uint32_t record, const std::uint8_t* key);
  // The entry at the cursor; -2 when it stands before the first or past the last.
  int current(Entry* out);
  int first();
  int last();
  int next(Entry* out);
  int previous(Entry* out);

  bool equalKeys() const { return equalKeys_; }
  bool damaged() const { return damaged_; }
  KXHANDLE handle() const { return file_; }
  const KeyField& field() const { return field_; }
  std::uint16_t height() const { return height_; }
  // Pages read from the file since the attach (the root is kept in memory
  // and never counted): a repeated lookup finds its pages cached.
  std::uint64_t pageReads() const { return pageReads_; }

 private:
  struct Level {
    std::uint32_t page = 0;
    std::int32_t position = -1;  // entry offset; -1 before the first
  };
  struct Slot {
    std::uint32_t address = 0xFFFFFFFFu;
    bool dirty = false;
    std::uint64_t lastUse = 0;
    PageBytes bytes{};
  };
  class Failure;

  IndexTree(KXHANDLE file, KeyField field, bool equalKeys, bool writable);
  template <typename Operation>
  int guarded(bool changes, Operation operation);

  std::uint32_t entrySize() const { return field_.length + 8u; }
  const std::uint8_t* view(std::uint32_t address);
  PageBytes load(std::uint32_t address);
  void store(std::uint32_t address, const PageBytes& page);
  void readPage(std::uint32_t address, std::uint8_t* into);
  void writePage(std::uint32_t address, const std::uint8_t* page);
  void checkPage(std::uint32_t address, const std::uint8_t* page) const;
  std::uint32_t allocatePage();
  void freePage(std::uint32_t address);
  std::int32_t fileSize();

  // Searches one page; the position and whether the key was met there.
  std::int32_t searchPage(const std::uint8_t* page, const std::uint8_t* key, bool* equal) const;
  bool descend(const std::uint8_t* key, bool exact);
  void descendLeftmost(std::int32_t child);
  void descendRightmost(std::int32_t child);
  std::int32_t childAt(const std::uint8_t* page, std::int32_t position) const;
  void copyOut(Entry* out);
  void toFirst();
  void toLast();

  void insertAt(Entry entry);
  void removeAtCursor();
  bool rebalance(int level);
  int stepNext(Entry* out);
  int stepPrevious(Entry* out);
  int findFirstEqual(const std::uint8_t* key);
  int writeRootArea();
  Entry readEntry(const std::uint8_t* at) const;
  void writeEntry(std::uint8_t* at, const Entry& entry) const;
  void dropSlot(std::uint32_t address);
  int leastRecentlyUsed() const;

  KXHANDLE file_;
  KeyField field_;
  bool equalKeys_;
  bool writable_;
  bool damaged_ = false;
  PageBytes root_{};
  std::int32_t freeHead_ = kNoPage;
  std::uint16_t height_ = 1;
  std::array<Level, kMaxLevels> path_{};
  int depth_ = 0;
  std::array<Slot, kCacheSlots> cache_{};
  std::uint64_t useClock_ = 0;
  std::uint64_t pageReads_ = 0;
};

}  // namespace kx::kxdb
