// The explicit call table of server locations: each entry forwards to the
// class, in the order every module relies on.
#include <cstring>
#include <memory>
#include <new>

#include "server_location.h"

namespace kx::store {
namespace {

// The explicit call table: each entry forwards to the class.
ServerLocation* Self(CKXRF_BASE* b) { return static_cast<ServerLocation*>(b); }

void KX_THISCALL DestroyThunk(CKXRF_BASE* b, std::uint32_t deleteFlag) {
  if (deleteFlag & 1) {
    std::unique_ptr<ServerLocation> owned(Self(b));
  } else {
    std::destroy_at(Self(b));
  }
}
std::int32_t KX_THISCALL SetLocationThunk(CKXRF_BASE* b, const char* path, std::uint32_t w,
                                          std::uint32_t c) {
  return Self(b)->SetLocation(path, w, c);
}
std::int32_t KX_THISCALL GetParamThunk(CKXRF_BASE* b) { return b->Param; }
std::int32_t KX_THISCALL ConnectThunk(CKXRF_BASE* b) { return Self(b)->Connect(); }
std::int32_t KX_THISCALL DisconnectThunk(CKXRF_BASE* b) { return Self(b)->Disconnect(); }
std::int32_t KX_THISCALL IsConnectedThunk(CKXRF_BASE* b, std::int32_t refresh) {
  return Self(b)->IsConnected(refresh);
}
RFADDRESS* KX_THISCALL GetAddressThunk(CKXRF_BASE* b) { return &b->Address; }
std::int32_t KX_THISCALL GetLastStatusThunk(CKXRF_BASE* b) { return Self(b)->LastStatus(); }
std::uint32_t KX_THISCALL GetProfileStringThunk(CKXRF_BASE* b, const char* s, const char* k,
                                                const char* d, char* o, std::uint32_t n,
                                                const char* f) {
  return Self(b)->GetProfileString(s, k, d, o, n, f);
}
std::int32_t KX_THISCALL WriteProfileStringThunk(CKXRF_BASE* b, const char* s, const char* k,
                                                 const char* v, const char* f) {
  return Self(b)->WriteProfileString(s, k, v, f);
}
std::int32_t KX_THISCALL MakeDirThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_MKDIR, p);
}
std::int32_t KX_THISCALL RemoveDirThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_RMDIR, p);
}
char* KX_THISCALL FullPathThunk(CKXRF_BASE*, char* path) {
  PathAddSlash(path);
  return path;
}
std::int32_t KX_THISCALL FindFirstThunk(CKXRF_BASE* b, const char* p, std::int32_t f,
                                        RFFINDDATA* d) {
  return Self(b)->FindFirst(p, f, d);
}
std::int32_t KX_THISCALL FindNextThunk(CKXRF_BASE* b, RFFINDDATA* d) {
  return Self(b)->FindNext(d);
}
std::int32_t KX_THISCALL FindCloseThunk(CKXRF_BASE* b, RFFINDDATA* d) {
  return Self(b)->FindClose(d);
}
std::int32_t KX_THISCALL OpenThunk(CKXRF_BASE* b, const char* p, std::int32_t m, RFHANDLE* h) {
  return Self(b)->Open(p, m, h);
}
std::int32_t KX_THISCALL CreateThunk(CKXRF_BASE* b, const char* p, RFHANDLE* h) {
  return Self(b)->Open(p, -1, h);
}
std::int32_t KX_THISCALL CloseThunk(CKXRF_BASE* b, RFHANDLE h) { return Self(b)->Close(h); }
std::int32_t KX_THISCALL WriteThunk(CKXRF_BASE* b, RFHANDLE h, const void* d, std::int32_t n) {
  return Self(b)->Write(h, d, n);
}
std::int32_t KX_THISCALL ReadThunk(CKXRF_BASE* b, RFHANDLE h, void* d, std::int32_t n) {
  return Self(b)->Read(h, d, n);
}
std::int32_t KX_THISCALL SeekThunk(CKXRF_BASE* b, RFHANDLE h, std::int32_t d, std::int32_t m) {
  return Self(b)->Seek(h, d, m);
}
std::int32_t KX_THISCALL TellThunk(CKXRF_BASE* b, RFHANDLE h) {
  return Self(b)->HandleInt(RFCMD_TELL, h);
}
std::int32_t KX_THISCALL GetSizeThunk(CKXRF_BASE* b, RFHANDLE h) {
  return Self(b)->HandleInt(RFCMD_SIZE, h);
}
std::int32_t KX_THISCALL TruncateThunk(CKXRF_BASE* b, RFHANDLE h, std::int32_t p) {
  return Self(b)->Truncate(h, p);
}
std::int32_t KX_THISCALL FlushThunk(CKXRF_BASE* b, RFHANDLE h) { return Self(b)->Flush(h); }
std::int32_t KX_THISCALL ExistsThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_EXISTS, p);
}
std::int32_t KX_THISCALL DeleteThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_DELETE, p);
}
std::int32_t KX_THISCALL RenameThunk(CKXRF_BASE* b, const char* o, const char* n) {
  return Self(b)->TwoPathCommand(RFCMD_RENAME, o, n);
}
std::int32_t KX_THISCALL GetTimeThunk(CKXRF_BASE* b, RFHANDLE h, RFFILETIME* t) {
  return Self(b)->GetTime(h, t);
}
std::int32_t KX_THISCALL SetTimeThunk(CKXRF_BASE* b, const char* p, const RFFILETIME* t) {
  return Self(b)->SetTime(p, t);
}
std::int32_t KX_THISCALL CopyThunk(CKXRF_BASE* b, const char* s, const char* t) {
  return Self(b)->TwoPathCommand(RFCMD_COPY, s, t);
}

}  // namespace

const KXRF_VTABLE kServerTable = {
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

}  // namespace kx::store

CKXRF_BASE* NewServerLocation() {
  std::unique_ptr<kx::store::ServerLocation> location(new (std::nothrow) kx::store::ServerLocation);
  if (!location) return nullptr;
  location->Vtbl = &kx::store::kServerTable;
  return location.release();
}

void StoreSetServerTimeouts(std::uint32_t connectMs, std::uint32_t answerMs, std::uint32_t sendMs) {
  kx::store::Timeouts() = kx::store::ServerTimeouts{connectMs, answerMs, sendMs};
}

// The channel's last error text of a server location (for traces and tests).
const char* StoreServerErrorText(CKXRF_BASE* location) {
  if (location == nullptr || location->Vtbl != &kx::store::kServerTable) return "";
  return static_cast<kx::store::ServerLocation*>(location)->ErrorText();
}
