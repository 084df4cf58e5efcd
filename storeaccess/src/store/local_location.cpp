// CKXRF_LOCAL: the location of local and UNC paths. Every operation is the
// wrapper of the same name on the path exactly as the caller gave it; the
// root only answers whether the location is reachable.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "locations.h"

namespace {

struct LocalLocation : CKXRF_BASE {};

void KX_THISCALL DestroyThunk(CKXRF_BASE* b, std::uint32_t deleteFlag) {
  b->Connected = 0;
  if (deleteFlag & 1) std::unique_ptr<LocalLocation> owned(static_cast<LocalLocation*>(b));
}
std::int32_t KX_THISCALL SetLocationThunk(CKXRF_BASE* b, const char* path, std::uint32_t w,
                                          std::uint32_t c) {
  char full[260] = "";
  if (ParseLocation(path, nullptr, nullptr, full) != 0) return 0;
  // The root only answers IsConnected: a longer one is cut to the record.
  const std::size_t n = std::min(std::strlen(full), sizeof b->Address.Path - 1);
  std::memcpy(b->Address.Path, full, n);
  b->Address.Path[n] = '\0';
  b->Address.Host[0] = '\0';
  b->Address.Port = 0;
  b->Address.ClientWord = static_cast<std::uint16_t>(w);
  b->Address.ClientByte = static_cast<std::uint8_t>(c);
  b->Address.Kind = RFKIND_LOCAL;
  return 1;
}
std::int32_t KX_THISCALL GetParamThunk(CKXRF_BASE* b) { return b->Param; }
std::int32_t KX_THISCALL IsConnectedThunk(CKXRF_BASE* b, std::int32_t refresh) {
  if (refresh) b->Connected = b->Address.Path[0] != '\0' && FileExists(b->Address.Path) ? 1 : 0;
  return b->Connected;
}
std::int32_t KX_THISCALL ConnectThunk(CKXRF_BASE* b) { return IsConnectedThunk(b, 1); }
std::int32_t KX_THISCALL DisconnectThunk(CKXRF_BASE* b) {
  b->Connected = 0;
  return 1;
}
RFADDRESS* KX_THISCALL GetAddressThunk(CKXRF_BASE* b) { return &b->Address; }
std::int32_t KX_THISCALL GetLastStatusThunk(CKXRF_BASE*) { return 0; }
std::uint32_t KX_THISCALL GetProfileStringThunk(CKXRF_BASE*, const char* s, const char* k,
                                                const char* d, char* o, std::uint32_t n,
                                                const char* f) {
  return ProfGetString(s, k, d, o, n, f);
}
std::int32_t KX_THISCALL WriteProfileStringThunk(CKXRF_BASE*, const char* s, const char* k,
                                                 const char* v, const char* f) {
  return ProfWriteString(s, k, v, f);
}
std::int32_t KX_THISCALL MakeDirThunk(CKXRF_BASE*, const char* p) { return DirCreate(p); }
std::int32_t KX_THISCALL RemoveDirThunk(CKXRF_BASE*, const char* p) { return DirRemove(p); }
char* KX_THISCALL FullPathThunk(CKXRF_BASE*, char* p) { return PathFullDir(p); }
std::int32_t KX_THISCALL FindFirstThunk(CKXRF_BASE*, const char* p, std::int32_t f, RFFINDDATA* d) {
  return FileFindFirst(p, f, d);
}
std::int32_t KX_THISCALL FindNextThunk(CKXRF_BASE*, RFFINDDATA* d) { return FileFindNext(d); }
std::int32_t KX_THISCALL FindCloseThunk(CKXRF_BASE*, RFFINDDATA* d) {
  FileFindClose(d);
  return 1;
}
std::int32_t KX_THISCALL OpenThunk(CKXRF_BASE*, const char* p, std::int32_t m, RFHANDLE* h) {
  return FileOpen(p, m, h);
}
std::int32_t KX_THISCALL CreateThunk(CKXRF_BASE*, const char* p, RFHANDLE* h) {
  return FileCreate(p, h);
}
std::int32_t KX_THISCALL CloseThunk(CKXRF_BASE*, RFHANDLE h) { return FileClose(h); }
std::int32_t KX_THISCALL WriteThunk(CKXRF_BASE*, RFHANDLE h, const void* d, std::int32_t n) {
  return n >= 0 ? FileWrite(h, d, static_cast<std::uint32_t>(n)) : 0;
}
std::int32_t KX_THISCALL ReadThunk(CKXRF_BASE*, RFHANDLE h, void* d, std::int32_t n) {
  return n > 0 ? static_cast<std::int32_t>(FileRead(h, d, static_cast<std::uint32_t>(n))) : 0;
}
std::int32_t KX_THISCALL SeekThunk(CKXRF_BASE*, RFHANDLE h, std::int32_t d, std::int32_t m) {
  return FileSeek(h, d, m);
}
std::int32_t KX_THISCALL TellThunk(CKXRF_BASE*, RFHANDLE h) { return FileTell(h); }
std::int32_t KX_THISCALL GetSizeThunk(CKXRF_BASE*, RFHANDLE h) { return FileSize(h); }
std::int32_t KX_THISCALL TruncateThunk(CKXRF_BASE*, RFHANDLE h, std::int32_t p) {
  return FileTruncate(h, p);
}
std::int32_t KX_THISCALL FlushThunk(CKXRF_BASE*, RFHANDLE h) { return FileFlush(h); }
std::int32_t KX_THISCALL ExistsThunk(CKXRF_BASE*, const char* p) { return FileExists(p); }
std::int32_t KX_THISCALL DeleteThunk(CKXRF_BASE*, const char* p) { return FileDelete(p); }
std::int32_t KX_THISCALL RenameThunk(CKXRF_BASE*, const char* o, const char* n) {
  return FileRename(o, n);
}
std::int32_t KX_THISCALL GetTimeThunk(CKXRF_BASE*, RFHANDLE h, RFFILETIME* t) {
  return FileGetTime(h, t);
}
std::int32_t KX_THISCALL SetTimeThunk(CKXRF_BASE*, const char* p, const RFFILETIME* t) {
  return t != nullptr ? FileSetTimeByName(p, t) : 0;
}
// Flushed, then put in place in one step.
std::int32_t KX_THISCALL CopyThunk(CKXRF_BASE*, const char* s, const char* t) {
  return FileCopy(s, t);
}

const KXRF_VTABLE kLocalTable = {
    DestroyThunk,
    SetLocationThunk,
    GetParamThunk,
    ConnectThunk,
    DisconnectThunk,
    IsConnectedThunk,
    GetAddressThunk,
    GetLastStatusThunk,
    GetProfileStringThunk,
    WriteProfileStringThunk,
    MakeDirThunk,
    RemoveDirThunk,
    FullPathThunk,
    FindFirstThunk,
    FindNextThunk,
    FindCloseThunk,
    OpenThunk,
    CreateThunk,
    CloseThunk,
    WriteThunk,
    ReadThunk,
    SeekThunk,
    TellThunk,
    GetSizeThunk,
    TruncateThunk,
    FlushThunk,
    ExistsThunk,
    DeleteThunk,
    RenameThunk,
    GetTimeThunk,
    SetTimeThunk,
    CopyThunk,
};

}  // namespace

CKXRF_BASE* NewLocalLocation() {
  std::unique_ptr<LocalLocation> location(new (std::nothrow) LocalLocation{});
  if (!location) return nullptr;
  location->Vtbl = &kLocalTable;
  return location.release();
}
