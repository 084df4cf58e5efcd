/*
 * Keeps a B-tree of keys and record numbers in an index file, the root page in memory and the
 * others in a small write-back cache. A search goes down from the root and leaves its route in
 * path_ and depth_; this route is the cursor from which stepping moves on and from which a change
 * works back up, splitting or joining pages. Page errors travel as a Failure to guarded, which
 * turns them into a return code. Changes held in memory are written out by flush, which close
 * calls too.
 */
#include "index_tree.h"

#include <cstring>
#include <limits>

#include "file_at.h"
#include "open_retry.h"

namespace kx::kxdb {

namespace {
constexpr std::uint32_t kFlagsWrite = 0x03;
constexpr std::uint32_t kFlagCreate = 0x1000;
// Lies above kLastAddress, so no page can have it as its address.
constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
// The lowest address a page other than the root can have.
constexpr std::uint32_t kFirstPage = kNewIndexSize;
// Keeps address + 44 + 1024 within a signed 32-bit number: the highest address is 2147483647 -
// 1068 = 2147482579.
constexpr std::int32_t kLastAddress = std::numeric_limits<std::int32_t>::max() -
                                      static_cast<std::int32_t>(kIndexHeaderSize + kPageSize);
}  // namespace

// Ends an operation at the first failed page read or write.
class IndexTree::Failure {
 public:
  explicit Failure(int code) : code(code) {}
  int code;
};

// The tree owns the file from here on; an early return in create or open closes it through the
// destructor.
IndexTree::IndexTree(KXHANDLE file, KeyField field, bool equalKeys, bool writable)
    : file_(file), field_(field), equalKeys_(equalKeys), writable_(writable) {}

IndexTree::~IndexTree() {
  if (file_ != 0) FileClose(file_);
}

// A Failure during a change may leave some pages changed and others not. The tree is then marked
// damaged: insert and remove answer -8 and flush writes nothing. A failed read-only operation
// leaves no such mark.
template <typename Operation>
int IndexTree::guarded(bool changes, Operation operation) {
  try {
    return operation();
  } catch (const Failure& failure) {
    if (changes) damaged_ = true;
    return failure.code;
  }
}

int IndexTree::create(const std::string& path, std::uint32_t flags, KeyField field, bool equalKeys,
                      std::unique_ptr<IndexTree>* tree) {
  KXHANDLE file = 0;
  // Create and write access are added whatever the caller's flags say.
  int result = openWithRetry(path, (flags & 0xFFFFu) | kFlagCreate | kFlagsWrite, false, &file);
  // Any failure to open, a cancelled wait too, is -1.
  if (result != 0) return -1;
  std::unique_ptr<IndexTree> made(new IndexTree(file, field, equalKeys, true));
  auto header = encodeIndexHeader();
  if (FileWrite(file, header.data(), kIndexHeaderSize) != 1) return -1;
  // The link -1 marks the empty root as a leaf; another value would be taken for the address of a
  // child.
  setPageLeft(made->root_.data(), kNoPage);
  result = made->writeRootArea();
  if (result != 0) return result;
  *tree = std::move(made);
  return 0;
}

int IndexTree::open(const std::string& path, std::uint32_t flags, KeyField field, bool equalKeys,
                    std::unique_ptr<IndexTree>* tree) {
  KXHANDLE file = 0;
  int result = openWithRetry(path, flags & 0xFFFFu, false, &file);
  if (result != 0) return -1;
  std::unique_ptr<IndexTree> made(
      new IndexTree(file, field, equalKeys, (flags & kFlagsWrite) != 0));
  std::uint8_t header[kIndexHeaderSize];
  // A file that is no index answers -1, as one that cannot be opened does. An index whose contents
  // are cut short or out of range answers -8.
  if (FileSeek(file, 0, 0) != 0 || FileRead(file, header, kIndexHeaderSize) != kIndexHeaderSize ||
      !indexHeaderValid(header)) {
    return -1;
  }
  std::uint8_t area[kRootAreaSize];
  if (FileRead(file, area, kRootAreaSize) != kRootAreaSize) return -8;
  std::memcpy(made->root_.data(), area, kPageSize);
  made->freeHead_ = getI32(area + kPageSize);
  made->height_ = getU16(area + kPageSize + 4);
  // path_ has room for kMaxLevels levels, so a taller tree could not be walked.
  if (made->height_ < 1 || made->height_ > kMaxLevels) return -8;
  if (made->freeHead_ != kNoPage &&
      (made->freeHead_ < static_cast<std::int32_t>(kFirstPage) || made->freeHead_ > kLastAddress)) {
    return -8;
  }
  int checked = made->guarded(false, [&] {
    made->checkPage(0, made->root_.data());
    return 0;
  });
  if (checked != 0) return checked;
  // A child page that cannot be read does not fail the open: toFirst then leaves the cursor on the
  // root, and a later operation reports the error.
  made->toFirst();
  *tree = std::move(made);
  return 0;
}

// Page, free-list head and height go out in one write of 1030 bytes at offset 44, ending at byte
// 1074 where the fixed part of the file ends.
int IndexTree::writeRootArea() {
  std::uint8_t area[kRootAreaSize];
  std::memcpy(area, root_.data(), kPageSize);
  putI32(area + kPageSize, freeHead_);
  putU16(area + kPageSize + 4, height_);
  return writeAt(file_, area, kRootAreaSize, kIndexHeaderSize) ? 0 : -1;
}

int IndexTree::flush() {
  if (!writable_) return 0;
  // A tree left half changed would replace a consistent file with a broken
  // one; the file stays as it was and is rebuilt from the table.
  if (damaged_) return -7;
  int result = writeRootArea() == 0 ? 0 : -7;
  // One failed page does not stop the others from being written. It stays dirty, so a later flush
  // tries it again.
  for (Slot& slot : cache_) {
    if (slot.address == kEmptySlot || !slot.dirty) continue;
    if (!writeAt(file_, slot.bytes.data(), kPageSize, slot.address + kIndexHeaderSize)) {
      result = -7;
      continue;
    }
    slot.dirty = false;
  }
  // The tree in memory is still whole: a later flush may write it all.
  if (result == 0 && FileFlush(file_) != 1) result = -7;
  return result;
}

int IndexTree::close() {
  int result = flush();
  if (FileClose(file_) != 1 && result == 0) result = -7;
  // Cleared even when the close failed, so that the destructor does not close the file a second
  // time.
  file_ = 0;
  return result;
}

// ---- pages ----

std::int32_t IndexTree::fileSize() {
  std::int32_t size = FileSize(file_);
  if (size < 0) throw Failure(-8);
  return size;
}

// Reads past the cache, so no dirty slot may hold a newer image of the page. view comes here only
// after missing it in the cache, and allocatePage only for freed pages, which freePage has already
// written to the file.
void IndexTree::readPage(std::uint32_t address, std::uint8_t* into) {
  if (address < kFirstPage || address > static_cast<std::uint32_t>(kLastAddress)) {
    throw Failure(-8);
  }
  ++pageReads_;
  if (!readAt(file_, into, kPageSize, address + kIndexHeaderSize)) throw Failure(-8);
}

// Goes to the file at once, unlike store. A cached copy is brought up to date and marked clean, or
// it would later cover the new contents with old ones.
void IndexTree::writePage(std::uint32_t address, const std::uint8_t* page) {
  if (!writeAt(file_, page, kPageSize, address + kIndexHeaderSize)) throw Failure(-1);
  for (Slot& slot : cache_) {
    if (slot.address == address) {
      std::memcpy(slot.bytes.data(), page, kPageSize);
      slot.dirty = false;
    }
  }
}

void IndexTree::checkPage(std::uint32_t address, const std::uint8_t* page) const {
  const std::uint32_t size = entrySize();
  // The root is exempt: when the tree shrinks it takes over a child's whole image, that child's
  // address included.
  if (address != 0 && pageAddress(page) != address) throw Failure(-8);
  const std::int16_t used = pageUsed(page);
  // Entries fill the page without gaps: with 18-byte entries 36 used bytes are valid and 40 are
  // not.
  if (used < 0 || static_cast<std::uint32_t>(used) > kEntryArea || used % size != 0) {
    throw Failure(-8);
  }
  const std::int32_t left = pageLeft(page);
  const bool leaf = left == kNoPage;
  auto validChild = [](std::int32_t child) {
    return child >= static_cast<std::int32_t>(kFirstPage) && child <= kLastAddress;
  };
  if (!leaf && !validChild(left)) throw Failure(-8);
  for (std::uint32_t at = 0; at < static_cast<std::uint32_t>(used); at += size) {
    std::int32_t child = entryChild(entryAt(page, at));
    // In a leaf no entry may have a child, and in an inner page each must have one. A mixture
    // would send a descent to a page that does not exist.
    if (leaf ? child != kNoPage : !validChild(child)) throw Failure(-8);
  }
}

// The slot to reuse: an empty one, else the one unused for longest. The
// upper pages of the tree, met by every descent, stay; and the page a caller
// viewed last is never the one given up.
int IndexTree::leastRecentlyUsed() const {
  int victim = 0;
  for (int i = 0; i < kCacheSlots; ++i) {
    if (cache_[i].address == kEmptySlot) return i;
    if (cache_[i].lastUse < cache_[victim].lastUse) victim = i;
  }
  return victim;
}

// The pointer reaches into the cache and is good only until a later view or store reuses the slot.
// Code that goes on to change a page takes a copy through load.
const std::uint8_t* IndexTree::view(std::uint32_t address) {
  if (address == 0) return root_.data();
  for (int i = 0; i < kCacheSlots; ++i) {
    if (cache_[i].address == address) {
      cache_[i].lastUse = ++useClock_;
      return cache_[i].bytes.data();
    }
  }
  const int i = leastRecentlyUsed();
  Slot& slot = cache_[i];
  if (slot.address != kEmptySlot && slot.dirty) {
    // A page that cannot be written back is lost to the tree.
    const bool wasDamaged = damaged_;
    // Set ahead of the write: if writePage throws, the line restoring the old value is skipped and
    // the mark stays, even when the operation was only a search.
    damaged_ = true;
    writePage(slot.address, slot.bytes.data());
    damaged_ = wasDamaged;
  }
  // The slot is given up before the read and named again only after the check. A failed read could
  // otherwise leave half-filled bytes under a valid address.
  slot.address = kEmptySlot;
  slot.dirty = false;
  readPage(address, slot.bytes.data());
  checkPage(address, slot.bytes.data());
  slot.address = address;
  slot.lastUse = ++useClock_;
  return slot.bytes.data();
}

PageBytes IndexTree::load(std::uint32_t address) {
  PageBytes page;
  std::memcpy(page.data(), view(address), kPageSize);
  return page;
}

// Changes memory only. The root waits for writeRootArea, and another page is written when its slot
// is reused or at the next flush.
void IndexTree::store(std::uint32_t address, const PageBytes& page) {
  if (address == 0) {
    root_ = page;
    return;
  }
  int found = -1;
  for (int i = 0; i < kCacheSlots; ++i) {
    if (cache_[i].address == address) found = i;
  }
  if (found < 0) {
    found = leastRecentlyUsed();
    Slot& slot = cache_[found];
    if (slot.address != kEmptySlot && slot.dirty) writePage(slot.address, slot.bytes.data());
  }
  Slot& slot = cache_[found];
  slot.address = address;
  slot.bytes = page;
  slot.dirty = true;
  slot.lastUse = ++useClock_;
}

// Throws away unwritten changes as well, which suits a page about to be freed or filled anew.
void IndexTree::dropSlot(std::uint32_t address) {
  for (Slot& slot : cache_) {
    if (slot.address == address) {
      slot.address = kEmptySlot;
      slot.dirty = false;
    }
  }
}

std::uint32_t IndexTree::allocatePage() {
  if (freeHead_ != kNoPage) {
    const auto address = static_cast<std::uint32_t>(freeHead_);
    PageBytes page;
    readPage(address, page.data());
    // Only a page marked freed may be handed out again: a list that loops
    // back into the tree would otherwise overwrite live pages.
    const auto nextFree = static_cast<std::int32_t>(pageAddress(page.data()));
    if (pageLeft(page.data()) != kFreedPage ||
        (nextFree != kNoPage &&
         (nextFree < static_cast<std::int32_t>(kFirstPage) || nextFree > kLastAddress))) {
      throw Failure(-8);
    }
    dropSlot(address);
    freeHead_ = nextFree;
    return address;
  }
  // With no freed page the file's size becomes the new address. The first page gets 1074 and lies
  // at byte 1118; once written it ends the file at 2142, the next address. A new page must
  // therefore be written before another is asked for, or both would get the same address.
  const std::int32_t size = fileSize();
  if (size < static_cast<std::int32_t>(kFirstPage) || size > kLastAddress) throw Failure(-7);
  return static_cast<std::uint32_t>(size);
}

// The freed page keeps the former list head in its address field and -2 as its left link. With the
// head at 1074, freeing page 2142 stores 1074 in it and makes 2142 the head. It is written at once
// because allocatePage reads it from the file, and the head moves only after that write succeeded.
void IndexTree::freePage(std::uint32_t address) {
  PageBytes page = load(address);
  setPageAddress(page.data(), static_cast<std::uint32_t>(freeHead_));
  setPageLeft(page.data(), kFreedPage);
  dropSlot(address);
  writePage(address, page.data());
  freeHead_ = static_cast<std::int32_t>(address);
}

// An entry is the record number, the child link and, from byte 8, the key. The child leads to the
// keys that follow this entry.
Entry IndexTree::readEntry(const std::uint8_t* at) const {
  Entry entry;
  entry.record = entryRecord(at);
  entry.child = entryChild(at);
  std::memcpy(entry.key.data(), at + 8, field_.length);
  return entry;
}

void IndexTree::writeEntry(std::uint8_t* at, const Entry& entry) const {
  putU32(at, entry.record);
  putI32(at + 4, entry.child);
  std::memcpy(at + 8, entry.key.data(), field_.length);
}

// ---- searching ----

std::int32_t IndexTree::searchPage(const std::uint8_t* page, const std::uint8_t* key,
                                   bool* equal) const {
  // A page's entries are in order: halving finds the first entry not below
  // the key with a few comparisons where a scan would make dozens.
  const std::uint32_t size = entrySize();
  const std::uint32_t count = static_cast<std::uint32_t>(pageUsed(page)) / size;
  // Entries before `low` are below the key and those from `high` on are not, so both meet at the
  // first entry not below it.
  std::uint32_t low = 0, high = count;
  bool highEqual = false;  // the entry at `high` equals the key
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const int order = compareKeys(field_, key, entryAt(page, middle * size) + 8);
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle;
      highEqual = order == 0;
    }
  }
  *equal = low < count && highEqual;
  if (*equal) return static_cast<std::int32_t>(low * size);
  // With 18-byte entries holding 10, 20 and 30, a search for 20 gives offset 18 and equal, 25
  // gives 18 without equal, and 5 gives -1, the place before the first entry.
  return low == 0 ? -1 : static_cast<std::int32_t>((low - 1) * size);
}

// The place -1 stands for the page's left link, whose subtree holds the keys before the first
// entry.
std::int32_t IndexTree::childAt(const std::uint8_t* page, std::int32_t position) const {
  if (position < 0) return pageLeft(page);
  if (position >= pageUsed(page)) return kNoPage;
  return entryChild(entryAt(page, static_cast<std::uint32_t>(position)));
}

// With `exact` the walk stops at the first page that holds the key. Without it the walk goes on to
// a leaf, where an insertion has to start, and still reports whether the key was met on the way.
// The level limit ends a walk through links that form a loop.
bool IndexTree::descend(const std::uint8_t* key, bool exact) {
  std::uint32_t address = 0;
  bool found = false;
  for (int level = 0;; ++level) {
    if (level >= kMaxLevels) throw Failure(-8);
    const std::uint8_t* page = view(address);
    bool equal = false;
    std::int32_t position = searchPage(page, key, &equal);
    path_[level] = {address, position};
    depth_ = level;
    if (equal) {
      found = true;
      if (exact) return true;
    }
    std::int32_t child = childAt(page, position);
    if (child == kNoPage) return found;
    address = static_cast<std::uint32_t>(child);
  }
}

// Extends the path from depth_ downwards. Each page is entered at -1, so the cursor ends before
// the leaf's first entry; with no child it stays where it was.
void IndexTree::descendLeftmost(std::int32_t child) {
  while (child != kNoPage) {
    if (depth_ + 1 >= kMaxLevels) throw Failure(-8);
    ++depth_;
    const std::uint8_t* page = view(static_cast<std::uint32_t>(child));
    path_[depth_] = {static_cast<std::uint32_t>(child), -1};
    child = pageLeft(page);
  }
}

// Each page is entered at its last entry, or at -1 if it is empty, so the cursor ends on the last
// entry below `child`.
void IndexTree::descendRightmost(std::int32_t child) {
  const auto size = static_cast<std::int32_t>(entrySize());
  while (child != kNoPage) {
    if (depth_ + 1 >= kMaxLevels) throw Failure(-8);
    ++depth_;
    const std::uint8_t* page = view(static_cast<std::uint32_t>(child));
    std::int32_t last = pageUsed(page) - size;
    if (last < 0) last = -1;
    path_[depth_] = {static_cast<std::uint32_t>(child), last};
    child = childAt(page, last);
  }
}

// Does not throw: when a page cannot be read the cursor stays before the root's first entry.
void IndexTree::toFirst() {
  depth_ = 0;
  path_[0] = {0, -1};
  try {
    descendLeftmost(pageLeft(root_.data()));
  } catch (const Failure&) {
    depth_ = 0;
  }
}

void IndexTree::toLast() {
  depth_ = 0;
  const auto size = static_cast<std::int32_t>(entrySize());
  std::int32_t last = pageUsed(root_.data()) - size;
  if (last < 0) last = -1;
  path_[0] = {0, last};
  descendRightmost(childAt(root_.data(), last));
  // At the leaf the cursor stands past the last entry.
  path_[depth_].position = pageUsed(view(path_[depth_].page));
}

// The cursor must stand on an entry. The page is viewed even when `out` is null, so an unreadable
// page is still reported.
void IndexTree::copyOut(Entry* out) {
  const std::uint8_t* page = view(path_[depth_].page);
  if (out != nullptr) {
    *out = readEntry(entryAt(page, static_cast<std::uint32_t>(path_[depth_].position)));
  }
}

int IndexTree::current(Entry* out) {
  return guarded(false, [&] {
    const std::uint8_t* page = view(path_[depth_].page);
    const std::int32_t position = path_[depth_].position;
    // Before the first entry or past the last there is nothing to copy.
    if (position < 0 || position >= pageUsed(page)) return -2;
    copyOut(out);
    return 0;
  });
}

int IndexTree::first() {
  // The same walk as toFirst, but a failed read is reported. The cursor ends before the first
  // entry, so it is next that delivers it.
  return guarded(false, [&] {
    depth_ = 0;
    path_[0] = {0, -1};
    descendLeftmost(pageLeft(root_.data()));
    return 0;
  });
}

int IndexTree::last() {
  return guarded(false, [&] {
    toLast();
    return 0;
  });
}

int IndexTree::stepNext(Entry* out) {
  const auto size = static_cast<std::int32_t>(entrySize());
  const std::uint8_t* page = view(path_[depth_].page);
  std::int32_t position = path_[depth_].position;
  // What follows an entry is the smallest key under its child, so the cursor goes down there
  // first.
  if (position < pageUsed(page)) {
    descendLeftmost(childAt(page, position));
  }
  // After a descent this is the new leaf's place, where -1 becomes the first entry. Without a
  // child it is the same page, one entry on.
  std::int32_t& at = path_[depth_].position;
  at = at < 0 ? 0 : at + size;
  // A used-up page hands over to its parent, whose next entry follows all keys of the child just
  // left. Coming from the left link, place -1, that is the parent's first entry.
  while (path_[depth_].position >= pageUsed(view(path_[depth_].page))) {
    if (depth_ == 0) {
      // The cursor is parked past the end, so a following previous delivers the last entry.
      toLast();
      return -2;
    }
    --depth_;
    path_[depth_].position = path_[depth_].position < 0 ? 0 : path_[depth_].position + size;
  }
  copyOut(out);
  return 0;
}

int IndexTree::stepPrevious(Entry* out) {
  const auto size = static_cast<std::int32_t>(entrySize());
  const std::uint8_t* page = view(path_[depth_].page);
  const std::int32_t used = pageUsed(page);
  std::int32_t position = path_[depth_].position;
  if (position >= 0) {
    if (position > used) position = used;
    // The child left of the starting place holds the entries just before it.
    std::int32_t before = position - size;
    if (before < 0) before = -1;
    std::int32_t child = before < 0 ? pageLeft(page) : entryChild(entryAt(page, before));
    // Set before the descent: in a leaf nothing lies below, and this place is already the answer.
    path_[depth_].position = before;
    descendRightmost(child);
  }
  // At -1 this page has nothing earlier. The parent's place names the entry just before this
  // child, unless it is -1 too and the climb goes on.
  while (path_[depth_].position < 0) {
    if (depth_ == 0) {
      toFirst();
      return -2;
    }
    --depth_;
  }
  copyOut(out);
  return 0;
}

int IndexTree::next(Entry* out) {
  return guarded(false, [&] { return stepNext(out); });
}

int IndexTree::previous(Entry* out) {
  return guarded(false, [&] { return stepPrevious(out); });
}

// On success the cursor stands on the first entry with this key. On a miss it stays in the leaf,
// just before the first greater key, and searchEqualOrGreater relies on that.
int IndexTree::findFirstEqual(const std::uint8_t* key) {
  if (!descend(key, true)) return -2;
  if (!equalKeys_) return 0;
  // Equal keys may lie before the one the descent met.
  Entry entry;
  // Steps back until the key differs or the tree begins, which is one step too far; the stepNext
  // after the loop returns to the first equal entry.
  for (;;) {
    if (stepPrevious(&entry) != 0) break;
    if (compareKeys(field_, entry.key.data(), key) != 0) break;
  }
  stepNext(&entry);
  return 0;
}

int IndexTree::exactSearch(const std::uint8_t* key, Entry* out) {
  return guarded(false, [&] {
    if (findFirstEqual(key) != 0) return -2;
    copyOut(out);
    return 0;
  });
}

int IndexTree::searchEqualOrGreater(const std::uint8_t* key, Entry* out) {
  return guarded(false, [&] {
    // With equal keys the descent may meet the key in an upper page, right
    // of equal entries in the pages below: the run's first entry is the answer.
    if (findFirstEqual(key) == 0) {
      copyOut(out);
      return 0;
    }
    // One step from the place of the miss gives the first greater key, or -2 when there is none.
    return stepNext(out);
  });
}

int IndexTree::locate(std::uint32_t record, const std::uint8_t* key) {
  return guarded(false, [&] {
    if (findFirstEqual(key) != 0) return -2;
    // Without equal keys the key alone identifies the entry, and the record number is not
    // compared. With them the run is walked until the record turns up or the key changes.
    if (!equalKeys_) return 0;
    Entry entry;
    copyOut(&entry);
    for (;;) {
      if (compareKeys(field_, entry.key.data(), key) != 0) return -2;
      if (entry.record == record) return 0;
      if (stepNext(&entry) != 0) return -2;
    }
  });
}

// ---- changing ----

int IndexTree::insert(std::uint32_t record, const std::uint8_t* key) {
  // An index without equal keys holds no empty ones, so many records may leave the field empty.
  // remove answers 0 in the same case, and callers need not tell these records apart.
  if (!equalKeys_ && isEmptyKey(field_, key)) return 0;
  if (!writable_) return -7;
  if (damaged_) return -8;
  // A split of the root adds a level; refuse before anything changes when
  // the cursor path could not follow it.
  if (height_ >= kMaxLevels) return -1;
  return guarded(true, [&] {
    // A duplicate is refused before anything is changed, so the tree is not marked damaged.
    if (descend(key, false) && !equalKeys_) return -1;
    Entry entry;
    entry.record = record;
    entry.child = kNoPage;
    std::memcpy(entry.key.data(), key, field_.length);
    insertAt(entry);
    // Splits may have moved the entry and its neighbours, so the cursor is found anew instead of
    // keeping the old path.
    descend(key, false);
    return 0;
  });
}

void IndexTree::insertAt(Entry entry) {
  const std::uint32_t size = entrySize();
  int level = depth_;
  for (;;) {
    const std::uint32_t address = path_[level].page;
    PageBytes page = load(address);
    const std::int32_t position = path_[level].position;
    const auto used = static_cast<std::uint32_t>(pageUsed(page.data()));
    // The new entry goes right behind the place the descent noted; -1 puts it at the front.
    std::uint32_t at = position < 0 ? 0 : static_cast<std::uint32_t>(position) + size;
    if (at > used) at = used;
    // With 18-byte entries a page holds 56 of them, 1008 bytes; the next one would need 1026 of
    // the 1014 available.
    if (used + size <= kEntryArea) {
      std::memmove(entryAt(page.data(), at + size), entryAt(page.data(), at), used - at);
      writeEntry(entryAt(page.data(), at), entry);
      setPageUsed(page.data(), used + size);
      store(address, page);
      return;
    }
    // Split at the last entry that starts below the middle.
    const std::uint32_t median = ((used / 2 + 4 - 1) / size) * size;
    // For a full page of 1008 bytes with 18-byte entries the median is (504 + 3) / 18 = 28
    // entries, offset 504. 28 entries stay, the one at 504 goes up and 27 move to the sibling,
    // before the new entry joins either half.
    PageBytes sibling{};
    const std::uint32_t siblingAddress = allocatePage();
    Entry up;
    // The new entry falls exactly between the halves and goes up itself. The keys under its child
    // come before all those moved, so that child becomes the sibling's left link.
    if (at == median) {
      up = entry;
      std::memcpy(entryAt(sibling.data(), 0), entryAt(page.data(), median), used - median);
      setPageUsed(sibling.data(), used - median);
      setPageLeft(sibling.data(), entry.child);
      setPageUsed(page.data(), median);
    } else {
      up = readEntry(entryAt(page.data(), median));
      const std::uint32_t moved = used - median - size;
      std::memcpy(entryAt(sibling.data(), 0), entryAt(page.data(), median + size), moved);
      setPageUsed(sibling.data(), moved);
      setPageLeft(sibling.data(), up.child);
      setPageUsed(page.data(), median);
      // Places behind the median are counted from the sibling's start: 522 in the old page becomes
      // 522 - 504 - 18 = 0.
      PageBytes& into = at < median ? page : sibling;
      const std::uint32_t into_at = at < median ? at : at - median - size;
      const auto into_used = static_cast<std::uint32_t>(pageUsed(into.data()));
      std::memmove(entryAt(into.data(), into_at + size), entryAt(into.data(), into_at),
                   into_used - into_at);
      writeEntry(entryAt(into.data(), into_at), entry);
      setPageUsed(into.data(), into_used + size);
    }
    setPageAddress(sibling.data(), siblingAddress);
    up.child = static_cast<std::int32_t>(siblingAddress);
    // Written at once, not through store: the file must have grown before the root's split below
    // asks allocatePage for a second page.
    writePage(siblingAddress, sibling.data());
    store(address, page);
    if (level == 0) {
      // The root's remaining half moves to a page of its own; the root keeps
      // the median alone.
      const std::uint32_t lowerAddress = allocatePage();
      // store has just put the remaining lower half into root_. The root must stay at address 0,
      // so this half moves out while the root keeps one entry between its two children.
      PageBytes lower = root_;
      setPageAddress(lower.data(), lowerAddress);
      writePage(lowerAddress, lower.data());
      setPageUsed(root_.data(), size);
      setPageLeft(root_.data(), static_cast<std::int32_t>(lowerAddress));
      writeEntry(entryAt(root_.data(), 0), up);
      ++height_;
      return;
    }
    // The median goes up with the sibling as its child. The parent's noted place is the link this
    // page hangs from, so the entry goes in right behind it.
    entry = up;
    --level;
  }
}

int IndexTree::remove(std::uint32_t record, const std::uint8_t* key) {
  if (!equalKeys_ && isEmptyKey(field_, key)) return 0;
  if (!writable_) return -7;
  if (damaged_) return -8;
  // The search runs under its own guard: an entry not found, or a page not readable, returns
  // before any change and leaves the tree undamaged.
  int found = locate(record, key);
  if (found != 0) return found;
  return guarded(true, [&] {
    removeAtCursor();
    descend(key, false);
    return 0;
  });
}

void IndexTree::removeAtCursor() {
  const std::uint32_t size = entrySize();
  int level = depth_;
  {
    PageBytes page = load(path_[level].page);
    if (pageLeft(page.data()) != kNoPage) {
      // An inner entry gives way to its in-order successor, the first entry
      // of the leftmost leaf under its right child.
      const auto position = static_cast<std::uint32_t>(path_[level].position);
      descendLeftmost(entryChild(entryAt(page.data(), position)));
      PageBytes leaf = load(path_[depth_].page);
      if (static_cast<std::uint32_t>(pageUsed(leaf.data())) < size) throw Failure(-8);
      Entry successor = readEntry(entryAt(leaf.data(), 0));
      page = load(path_[level].page);
      // The successor comes from a leaf and has no child of its own, so it takes over the one of
      // the entry it replaces.
      successor.child = entryChild(entryAt(page.data(), position));
      writeEntry(entryAt(page.data(), position), successor);
      store(path_[level].page, page);
      level = depth_;
      // What remains is to delete the moved entry from its leaf. The descent left the place at -1,
      // and the loop below needs it on the first entry.
      path_[level].position = 0;
    }
  }
  for (;;) {
    PageBytes page = load(path_[level].page);
    const auto position = static_cast<std::uint32_t>(path_[level].position);
    const auto used = static_cast<std::uint32_t>(pageUsed(page.data()));
    std::memmove(entryAt(page.data(), position), entryAt(page.data(), position + size),
                 used - position - size);
    setPageUsed(page.data(), used - size);
    store(path_[level].page, page);
    if (level == 0) {
      const std::int32_t child = pageLeft(root_.data());
      // The root has lost its last entry and only its left child remains. That page's contents
      // become the root and the tree gets one level lower. Otherwise the root may be filled as
      // little as it likes.
      if (used == size && child != kNoPage) {
        root_ = load(static_cast<std::uint32_t>(child));
        if (height_ > 1) --height_;
        freePage(static_cast<std::uint32_t>(child));
      }
      return;
    }
    // With 18-byte entries, going from 29 to 28 leaves 504 bytes, below 507, and the neighbours
    // are consulted.
    if (used - size >= kMinUsed) return;
    // True means that two pages were joined and the parent's entry between them has to go. Its
    // place is already in the path, so the loop deletes it one level up.
    if (!rebalance(level)) return;
    --level;
  }
}

// Tries the right neighbour first and takes the left one only when the page is its parent's last
// child. Depending on the room it joins both pages or moves one entry through the parent.
bool IndexTree::rebalance(int level) {
  const std::uint32_t size = entrySize();
  const std::uint32_t parentAddress = path_[level - 1].page;
  const std::int32_t at = path_[level - 1].position;
  const std::uint32_t address = path_[level].page;
  PageBytes page = load(address);
  std::uint32_t used = static_cast<std::uint32_t>(pageUsed(page.data()));
  if (used + size >= kEntryArea) return false;
  PageBytes parent = load(parentAddress);
  const auto parentUsed = static_cast<std::uint32_t>(pageUsed(parent.data()));
  const std::uint32_t rightAt = at < 0 ? 0 : static_cast<std::uint32_t>(at) + size;

  if (rightAt + size <= parentUsed) {
    Entry separator = readEntry(entryAt(parent.data(), rightAt));
    const auto rightAddress = static_cast<std::uint32_t>(separator.child);
    PageBytes right = load(rightAddress);
    const auto rightUsed = static_cast<std::uint32_t>(pageUsed(right.data()));
    // Too much to join, and the neighbour has too little to spare: borrowing would only move the
    // shortage over.
    if (rightUsed + used + size >= kEntryArea && rightUsed <= used + size) return false;
    // The parent's entry comes down between the two pages, and the keys under the neighbour's left
    // link are those that follow it.
    separator.child = pageLeft(right.data());
    writeEntry(entryAt(page.data(), used), separator);
    used += size;
    // Page 504, separator 18 and neighbour 486 make 1008 and fit in one page. With a neighbour of
    // 540 they make 1062, so one entry is borrowed instead and both pages end at 522.
    if (rightUsed + used < kEntryArea) {
      std::memcpy(entryAt(page.data(), used), entryAt(right.data(), 0), rightUsed);
      setPageUsed(page.data(), used + rightUsed);
      store(address, page);
      freePage(rightAddress);
      path_[level - 1].position = static_cast<std::int32_t>(rightAt);
      return true;
    }
    setPageUsed(page.data(), used);
    // The neighbour's first entry becomes the new separator. Its child holds the keys up to the
    // neighbour's next entry and so becomes the neighbour's left link.
    Entry borrowed = readEntry(entryAt(right.data(), 0));
    std::memmove(entryAt(right.data(), 0), entryAt(right.data(), size), rightUsed - size);
    setPageUsed(right.data(), rightUsed - size);
    setPageLeft(right.data(), borrowed.child);
    borrowed.child = static_cast<std::int32_t>(rightAddress);
    writeEntry(entryAt(parent.data(), rightAt), borrowed);
    store(address, page);
    store(rightAddress, right);
    store(parentAddress, parent);
    return false;
  }

  if (at < 0) return false;
  const auto sepAt = static_cast<std::uint32_t>(at);
  Entry separator = readEntry(entryAt(parent.data(), sepAt));
  // The left neighbour hangs from the link before the separator: the parent's left link if the
  // separator comes first, else the child of the entry before it.
  const std::int32_t leftLink =
      sepAt == 0 ? pageLeft(parent.data()) : entryChild(entryAt(parent.data(), sepAt - size));
  const auto leftAddress = static_cast<std::uint32_t>(leftLink);
  PageBytes left = load(leftAddress);
  const auto leftUsed = static_cast<std::uint32_t>(pageUsed(left.data()));
  if (leftUsed + used + size >= kEntryArea && leftUsed <= used + size) return false;
  // The separator moves to the front of this page, and the page's former left link holds the keys
  // that follow it.
  separator.child = pageLeft(page.data());
  std::memmove(entryAt(page.data(), size), entryAt(page.data(), 0), used);
  writeEntry(entryAt(page.data(), 0), separator);
  used += size;
  // Here the left neighbour survives and this page is freed. The path already names the
  // separator's place, so it needs no correction for the caller.
  if (leftUsed + used < kEntryArea) {
    std::memcpy(entryAt(left.data(), leftUsed), entryAt(page.data(), 0), used);
    setPageUsed(left.data(), leftUsed + used);
    store(leftAddress, left);
    freePage(address);
    return true;
  }
  setPageUsed(page.data(), used);
  // The left neighbour's last entry goes up. The keys under its child come before the old
  // separator, so that child becomes this page's left link.
  Entry borrowed = readEntry(entryAt(left.data(), leftUsed - size));
  setPageUsed(left.data(), leftUsed - size);
  setPageLeft(page.data(), borrowed.child);
  borrowed.child = static_cast<std::int32_t>(address);
  writeEntry(entryAt(parent.data(), sepAt), borrowed);
  store(leftAddress, left);
  store(address, page);
  store(parentAddress, parent);
  return false;
}

}  // namespace kx::kxdb
