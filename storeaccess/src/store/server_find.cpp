// Remote searches: the server sends entries in batches; the caller's record
// names its batch by a number of this location's own.
#include <cstring>
#include <new>

#include "server_location.h"

namespace kx::store {
namespace {

// A shorter answer carries no entry: the server's way of saying "none (more)".
constexpr std::int32_t kShortestBatch = 9;

// A batch is taken only when every entry it announces came whole and each
// name ends inside its field.
bool BatchConsistent(const FindBatch& b) {
  if (b.received < static_cast<std::int32_t>(kFindBatchHead)) return false;
  const std::uint16_t count = b.count();
  if (count > kFindBatchEntries) return false;
  if (kFindBatchHead + kFindEntrySize * count > static_cast<std::size_t>(b.received)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* name = b.data + kFindBatchHead + kFindEntrySize * i;
    if (std::memchr(name, 0, 128) == nullptr) return false;
  }
  return true;
}

void DecodeEntry(const std::uint8_t* e, RFFINDDATA* out) {
  std::memcpy(out->name, e, 128);
  out->sizeLow = static_cast<std::uint32_t>(GetInt32(e + 128));
  out->sizeHigh = static_cast<std::uint32_t>(GetInt32(e + 132));
  out->attributes = static_cast<std::uint32_t>(GetInt32(e + 136));
  std::uint16_t t[7];
  for (int i = 0; i < 7; ++i) t[i] = GetUint16(e + 140 + 2 * i);
  out->lastWrite = RFFILETIME{t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
}

}  // namespace

FindBatch* ServerLocation::Batch(const RFFINDDATA* data) {
  if (data == nullptr || data->search == 0) return nullptr;
  for (auto& b : finds_) {
    if (b->id == data->search) return b.get();
  }
  return nullptr;
}

std::int32_t ServerLocation::FindFirst(const char* pattern, std::int32_t flags, RFFINDDATA* data) {
  if (data == nullptr || finds_.size() >= kMaxSearches) return 0;
  std::unique_ptr<FindBatch> batch(new (std::nothrow) FindBatch);
  if (!batch) return 0;
  std::uint8_t head[6];
  PutInt32(head, flags);
  PutUint16(head + 4, kFindBatchEntries);
  payload_.Reset();
  if (!payload_.Append(head, sizeof head) || !AppendPath(pattern)) return 0;
  batch->received = Run(RFCMD_FINDFIRST, nullptr, 0, payload_.Data(),
                        static_cast<std::int32_t>(payload_.Length()), batch->data,
                        static_cast<std::int32_t>(kFindBatchRoom));
  if (batch->received < kShortestBatch) return 0;
  if (!BatchConsistent(*batch)) {
    Inconsistent();
    return 0;
  }
  if (!batch->ok() || batch->count() == 0) return 0;
  std::memset(data, 0, sizeof *data);
  DecodeEntry(batch->data + kFindBatchHead, data);
  batch->id = nextSearchId_++;
  if (nextSearchId_ == 0) nextSearchId_ = 1;
  data->search = batch->id;
  batch->position = 1;
  finds_.push_back(std::move(batch));
  return 1;
}

std::int32_t ServerLocation::FindNext(RFFINDDATA* data) {
  FindBatch* batch = Batch(data);
  if (batch == nullptr || !batch->ok()) return 0;
  if (batch->position >= batch->count()) {
    std::uint8_t request[4];
    PutInt32(request, batch->findHandle());
    batch->received = Run(RFCMD_FINDNEXT, request, 4, nullptr, 0, batch->data,
                          static_cast<std::int32_t>(kFindBatchRoom));
    batch->position = 0;
    const bool entries = batch->received >= kShortestBatch;
    const bool consistent = entries && BatchConsistent(*batch);
    if (entries && !consistent) Inconsistent();
    if (!consistent || !batch->ok() || batch->count() == 0) {
      batch->data[0] = 0;
      batch->received = 0;
      return 0;
    }
  }
  DecodeEntry(batch->data + kFindBatchHead + kFindEntrySize * batch->position, data);
  ++batch->position;
  return 1;
}

std::int32_t ServerLocation::FindClose(RFFINDDATA* data) {
  FindBatch* batch = Batch(data);
  if (batch == nullptr) return 0;
  std::uint8_t request[4];
  PutInt32(request, batch->findHandle());
  for (auto it = finds_.begin(); it != finds_.end(); ++it) {
    if (it->get() == batch) {
      finds_.erase(it);
      break;
    }
  }
  data->search = 0;
  return Run(RFCMD_FINDCLOSE, request, 4, nullptr, 0, nullptr, 0) >= 0 ? 1 : 0;
}

}  // namespace kx::store
