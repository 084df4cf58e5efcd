// PROVISIONAL: failing stand-ins until the wrapper layer and the platform's
// file backend land on main. Deleted then.
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"
std::int32_t FileOpen(const char*, std::int32_t, RFNATIVE*) { return RFERR_GENERIC; }
std::int32_t FileCreate(const char*, RFNATIVE*) { return RFERR_GENERIC; }
std::int32_t FileClose(RFNATIVE) { return 0; }
std::int32_t FileWrite(RFNATIVE, const void*, std::int32_t) { return 0; }
std::int32_t FileRead(RFNATIVE, void*, std::int32_t) { return 0; }
std::int32_t FileSeek(RFNATIVE, std::int32_t, std::int32_t) { return -1; }
std::int32_t FileTell(RFNATIVE) { return -1; }
std::int32_t FileSize(RFNATIVE) { return -1; }
std::int32_t FileTruncate(RFNATIVE, std::int32_t) { return 0; }
std::int32_t FileFlush(RFNATIVE) { return 0; }
std::int32_t FileExists(const char*) { return 0; }
std::int32_t FileDelete(const char*) { return 0; }
std::int32_t FileRename(const char*, const char*) { return 0; }
std::int32_t FileGetTime(RFNATIVE, RFFILETIME*) { return 0; }
std::int32_t FileSetTimeByName(const char*, const RFFILETIME*) { return 0; }
std::uint32_t ProfGetString(const char*, const char*, const char*, char* o, std::uint32_t,
                            const char*) {
  o[0] = 0;
  return 0;
}
std::int32_t ProfWriteString(const char*, const char*, const char*, const char*) { return 0; }
std::int32_t DirCreate(const char*) { return 0; }
std::int32_t DirRemove(const char*) { return 0; }
char* PathFullDir(char* p) { return p; }
std::int32_t FileFindFirst(const char*, std::int32_t, RFFINDDATA*) { return 0; }
std::int32_t FileFindNext(RFFINDDATA*) { return 0; }
void FileFindClose(RFFINDDATA*) {}
namespace kx::platform {
bool replaceFile(const char*, const char*) { return false; }
}  // namespace kx::platform
