#include "folder_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "../common/case_blind.h"

namespace kx::platform::posix {
namespace {

// The key every spelling of a name shares: ASCII letters folded, as
// compareCaseBlind compares them.
std::string foldedName(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(lowerCaseBlind(c));
  return key;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a folder was when it was listed: any entry added, removed or renamed
// since moves its modification and change times, a folder put in its place has
// another identity.
struct FolderState {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  static FolderState of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FolderState& other) const {
    return device == other.device && inode == other.inode && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
  }
};

struct Listing {
  std::string folder;
  FolderState state;
  // Folded name -> the smallest spelling by bytes.
  std::unordered_map<std::string, std::string> names;
};

// File systems whose folder times change with every entry and carry the
// kernel's clock to below a tick: on them an unchanged time proves an
// unchanged folder. Elsewhere (FAT's two-second times, network mounts whose
// server keeps the clock) every lookup scans.
bool keepsExactFolderTimes(const std::string& folder) {
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2/3/4
    case 0x01021994UL:  // tmpfs
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
      return true;
    default:
      return false;
  }
}

// A change to the folder in the same clock tick as the listing could leave
// its times as they were; a listing taken once the clock has moved past the
// folder's last change cannot be outdated without the times moving.
bool settledBefore(const FolderState& state, const timespec& listedAt) {
  return before(state.modified, listedAt) && before(state.changed, listedAt);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The spellings of `name` that differ only in the case of its ASCII letters
// (the only names the case-blind comparison takes for it), each tried with
// lstat: false when there are too many to be cheaper than listing the
// folder. A folder that changes between lookups (an update installing
// thousands of files into it) cannot be answered from a kept listing, and
// listing it anew for every name made such work grow with the square of the
// number of files.
bool probeCaseVariants(const std::string& folder, const struct stat& folderSt,
                       const std::string& name, CaseBlindLookup* result, std::string* match) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (isAsciiLetter(name[i])) letters.push_back(i);
  }
  if (letters.size() >= 20) return false;
  // A listing reads every entry (a few dozen bytes of the folder each) and
  // costs about a tenth of an lstat per entry.
  const std::uint64_t entries = static_cast<std::uint64_t>(folderSt.st_size) / 32;
  const std::uint64_t variants = std::uint64_t{1} << letters.size();
  if (variants * 10 > entries) return false;
  *result = CaseBlindLookup::kAbsent;
  std::string candidate = name;
  for (std::uint64_t bits = 0; bits < variants; ++bits) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char lower = static_cast<char>(name[letters[k]] | 0x20);
      candidate[letters[k]] = (bits >> k & 1) ? static_cast<char>(lower & ~0x20) : lower;
    }
    struct stat entry {};
    if (lstat((folder + "/" + candidate).c_str(), &entry) != 0) continue;
    if (*result == CaseBlindLookup::kAbsent || *match > candidate) *match = candidate;
    *result = CaseBlindLookup::kFound;
  }
  return true;
}

bool listFolder(const std::string& folder, Listing* listing) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    auto [it, added] = listing->names.try_emplace(foldedName(name), name);
    if (!added && it->second > name) it->second = name;
  }
  return true;
}

CaseBlindLookup lookUp(const Listing& listing, const std::string& name, std::string* match) {
  const auto it = listing.names.find(foldedName(name));
  if (it == listing.names.end()) return CaseBlindLookup::kAbsent;
  *match = it->second;
  return CaseBlindLookup::kFound;
}

// A few folders are enough: a program names files in its data, state and
// temporary folders over and over.
class ListingCache {
 public:
  CaseBlindLookup find(const std::string& folder, const std::string& name, std::string* match) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return CaseBlindLookup::kNoFolder;
    const FolderState state = FolderState::of(st);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = listings_.begin(); it != listings_.end(); ++it) {
        if (it->folder != folder) continue;
        if (it->state == state) {
          listings_.splice(listings_.begin(), listings_, it);
          return lookUp(listings_.front(), name, match);
        }
        listings_.erase(it);
        break;
      }
    }
    CaseBlindLookup probed = CaseBlindLookup::kAbsent;
    if (probeCaseVariants(folder, st, name, &probed, match)) return probed;
    Listing listing{folder, state, {}};
    if (!listFolder(folder, &listing)) return CaseBlindLookup::kNoFolder;
    const CaseBlindLookup found = lookUp(listing, name, match);
    if (settledBefore(state, now) && keepsExactFolderTimes(folder)) {
      std::lock_guard<std::mutex> lock(mutex_);
      listings_.push_front(std::move(listing));
      if (listings_.size() > kFolders) listings_.pop_back();
    }
    return found;
  }

 private:
  static constexpr std::size_t kFolders = 8;
  std::mutex mutex_;
  std::list<Listing> listings_;
};

ListingCache& cache() {
  static ListingCache instance;
  return instance;
}

}  // namespace

CaseBlindLookup findCaseBlind(const std::string& folder, const std::string& name,
                              std::string* match) {
  return cache().find(folder, name, match);
}

}  // namespace kx::platform::posix
