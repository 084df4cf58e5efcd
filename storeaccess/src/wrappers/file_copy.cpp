// Copying a file so the target is never lost or half written.
#include <string>

#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"

namespace platform = kx::platform;

namespace {

// As large as memory allows among 128, 64 and 32 KB.
void* copyBuffer(std::uint32_t* size) {
  for (std::uint32_t want : {131072u, 65536u, 32768u}) {
    if (void* buffer = MemAlloc(want)) {
      *size = want;
      return buffer;
    }
  }
  return nullptr;
}

// Streams all of `source` into `target`; true only when all `sourceSize`
// bytes arrived.
bool copyContent(KXHANDLE source, std::uint64_t sourceSize, KXHANDLE target, void* buffer,
                 std::uint32_t size) {
  for (;;) {
    const std::uint32_t got = FileRead(source, buffer, size);
    if (got == 0) break;
    if (!FileWrite(target, buffer, got)) return false;
  }
  std::uint64_t copied = 0;
  return platform::fileSize(target, &copied) && copied == sourceSize && platform::flushFile(target);
}

}  // namespace

int FileCopy(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return 0;
  std::uint32_t size = 0;
  void* buffer = copyBuffer(&size);
  if (buffer == nullptr) return 0;
  KXHANDLE in = 0;
  if (FileOpen(source, RFOPEN_READ, &in) != 0) {
    MemFree(buffer);
    return 0;
  }
  // Without the source's size the copy could not be checked: nothing is
  // created, so a copy in progress elsewhere keeps its temporary file.
  std::uint64_t sourceSize = 0;
  if (!platform::fileSize(in, &sourceSize)) {
    FileClose(in);
    MemFree(buffer);
    return 0;
  }
  // A stale copy left by an earlier attempt is simply overwritten.
  const std::string temporary = std::string(target) + ".$$$";
  KXHANDLE out = 0;
  if (FileCreate(temporary.c_str(), &out) != 0) {
    FileClose(in);
    MemFree(buffer);
    return 0;
  }
  bool ok = copyContent(in, sourceSize, out, buffer, size);
  FileClose(out);
  // The source is closed first so a file can be copied onto itself.
  FileClose(in);
  MemFree(buffer);
  // One rename puts the complete copy in place of the old target; until then
  // the old target is untouched.
  ok = ok && platform::replaceFile(temporary.c_str(), target);
  if (!ok) platform::deleteFile(temporary.c_str());
  return ok ? 1 : 0;
}
