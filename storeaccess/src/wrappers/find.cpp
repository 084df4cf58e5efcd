// File search. The record a caller holds names its search by a 32-bit id;
// the states live here, one registry per module.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace platform = kx::platform;

namespace {

struct SearchState {
  std::unique_ptr<platform::FileFinder> finder;
  std::uint32_t skipMask = 0;
};

class SearchRegistry {
 public:
  // 0 when the state cannot be kept.
  std::uint32_t add(std::unique_ptr<SearchState> state) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids run upward and skip 0 and ids still in use, so a stale record
    // never reaches another caller's search unless 2^32 searches later.
    for (std::uint64_t tries = 0; tries <= states_.size() + 1; ++tries) {
      const std::uint32_t id = next_++;
      if (id == 0 || states_.count(id) != 0) continue;
      try {
        states_.emplace(id, std::move(state));
      } catch (const std::bad_alloc&) {
        return 0;
      }
      return id;
    }
    return 0;
  }
  SearchState* find(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = states_.find(id);
    return it == states_.end() ? nullptr : it->second.get();
  }
  void remove(std::uint32_t id) {
    std::unique_ptr<SearchState> doomed;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = states_.find(id);
    if (it == states_.end()) return;
    doomed = std::move(it->second);
    states_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, std::unique_ptr<SearchState>> states_;
  std::uint32_t next_ = 1;
};

SearchRegistry& registry() {
  static SearchRegistry instance;
  return instance;
}

void fill(RFFINDDATA* data, const platform::FindEntry& entry) {
  std::memset(data->name, 0, sizeof data->name);
  std::memcpy(data->name, entry.name.data(), std::min(entry.name.size(), sizeof data->name - 1));
  data->sizeLow = static_cast<std::uint32_t>(entry.size);
  data->sizeHigh = static_cast<std::uint32_t>(entry.size >> 32);
  data->attributes = entry.attributes;
  data->lastWrite.day = entry.lastWrite.day;
  data->lastWrite.month = entry.lastWrite.month;
  data->lastWrite.year = entry.lastWrite.year;
  data->lastWrite.hour = entry.lastWrite.hour;
  data->lastWrite.minute = entry.lastWrite.minute;
  data->lastWrite.second = entry.lastWrite.second;
  data->lastWrite.milliseconds = entry.lastWrite.milliseconds;
}

// Moves past entries whose attributes meet the skip mask; false at the end.
bool skipMasked(SearchState* state, platform::FindEntry* entry) {
  while ((entry->attributes & state->skipMask) != 0) {
    if (!state->finder->next(entry)) return false;
  }
  return true;
}

}  // namespace

int FileFindFirst(const char* pattern, int flags, RFFINDDATA* data) {
  if (data == nullptr) return 0;
  std::memset(data, 0, sizeof *data);
  std::unique_ptr<SearchState> state;
  try {
    state = std::make_unique<SearchState>();
  } catch (const std::bad_alloc&) {
    return 0;  // no memory for the state
  }
  state->skipMask = (flags & 1) ? 0u : std::uint32_t{platform::kAttrReadOnly};
  platform::FindEntry entry;
  state->finder = platform::findFirst(pattern, &entry);
  if (!state->finder || !skipMasked(state.get(), &entry)) return 0;
  fill(data, entry);
  data->search = registry().add(std::move(state));
  return data->search != 0 ? 1 : 0;
}

int FileFindNext(RFFINDDATA* data) {
  if (data == nullptr || data->search == 0) return 0;
  SearchState* state = registry().find(data->search);
  platform::FindEntry entry;
  if (state == nullptr || !state->finder->next(&entry) || !skipMasked(state, &entry)) {
    FileFindClose(data);
    return 0;
  }
  fill(data, entry);
  return 1;
}

void FileFindClose(RFFINDDATA* data) {
  if (data == nullptr || data->search == 0) return;
  registry().remove(data->search);
  data->search = 0;
}
