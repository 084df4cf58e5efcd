// Copying a file between locations. The target is written under a temporary
// name beside it and put in place only when the copy is whole, on the
// checkout and on the server alike: a failed copy leaves the old target.
#include <cstdio>
#include <cstring>

#include "kx/platform/fs.h"
#include "kx/storeaccess/memory.h"
#include "locations.h"

namespace {

constexpr std::int32_t kBufferSizes[] = {131072, 65536, 32768};

struct CopyBuffer {
  void* data = nullptr;
  std::int32_t size = 0;
  CopyBuffer() {
    for (std::int32_t n : kBufferSizes) {
      data = MemAlloc(static_cast<std::size_t>(n));
      if (data != nullptr) {
        size = n;
        return;
      }
    }
  }
  ~CopyBuffer() { MemFree(data); }
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
};

// An open file of a location, closed when it goes out of scope.
class LocationFile {
 public:
  explicit LocationFile(CKXRF_BASE* location) : location_(location) {}
  ~LocationFile() { Close(); }
  LocationFile(const LocationFile&) = delete;
  LocationFile& operator=(const LocationFile&) = delete;
  RFHANDLE* Out() { return &handle_; }
  RFHANDLE Get() const { return handle_; }
  std::int32_t Close() {
    if (handle_ == 0) return 1;
    const std::int32_t ok = location_->Vtbl->Close(location_, handle_);
    handle_ = 0;
    return ok;
  }

 private:
  CKXRF_BASE* location_;
  RFHANDLE handle_ = 0;
};

bool IsLocal(CKXRF_BASE* location) {
  return location->Vtbl->GetAddress(location)->Kind == RFKIND_LOCAL;
}

// A failed copy's temporary file goes; on a server whose connection was
// lost, it goes at the next connect.
void Discard(CKXRF_BASE* to, const char* temp, const char* target) {
  if (to->Vtbl->Delete(to, temp) || IsLocal(to) || to->Vtbl->IsConnected(to, 1)) return;
  ServerNoteUnsettled(to, target, "", temp);
}

// Reads the source to its end into the open target; true when the target
// then holds exactly the source's size.
bool Pump(CKXRF_BASE* from, RFHANDLE in, std::int32_t size, CKXRF_BASE* to, RFHANDLE out,
          const CopyBuffer& buffer) {
  std::int32_t piped = ServerCopyIn(to, out, from, in, buffer.data, buffer.size);
  if (piped < 0) piped = ServerCopyOut(from, in, to, out, buffer.data, buffer.size);
  if (piped >= 0) return piped == 1 && to->Vtbl->GetSize(to, out) == size;
  for (;;) {
    const std::int32_t n = from->Vtbl->Read(from, in, buffer.data, buffer.size);
    if (n < 0) return false;
    if (n == 0) return to->Vtbl->GetSize(to, out) == size;
    if (to->Vtbl->Write(to, out, buffer.data, n) != 1) return false;
  }
}

}  // namespace

std::int32_t StreamCopy(CKXRF_BASE* from, const char* source, CKXRF_BASE* to, const char* target) {
  if (source == nullptr || target == nullptr) return 0;
  char temp[300];
  if (std::snprintf(temp, sizeof temp, "%s.$$$", target) >= static_cast<int>(sizeof temp)) return 0;
  CopyBuffer buffer;
  if (buffer.data == nullptr) return 0;
  LocationFile in(from);
  if (from->Vtbl->Open(from, source, RFOPEN_READ, in.Out()) != 0) return 0;
  const std::int32_t size = from->Vtbl->GetSize(from, in.Get());
  if (size < 0) return 0;
  LocationFile out(to);
  if (to->Vtbl->Create(to, temp, out.Out()) != 0) {
    // A create whose answer was lost may still have made the file.
    if (!IsLocal(to) && !to->Vtbl->IsConnected(to, 1)) ServerNoteUnsettled(to, target, "", temp);
    return 0;
  }
  bool ok = Pump(from, in.Get(), size, to, out.Get(), buffer);
  const bool local = IsLocal(to);
  // A local copy reaches the disk before it replaces the old file.
  if (ok && local) ok = to->Vtbl->Flush(to, out.Get()) != 0;
  if (out.Close() == 0) ok = false;
  if (!ok) {
    Discard(to, temp, target);
    return 0;
  }
  if (local) return kx::platform::replaceFile(temp, target) ? 1 : 0;
  return ReplaceServerFile(to, temp, target);
}
