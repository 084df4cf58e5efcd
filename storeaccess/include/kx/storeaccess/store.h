// Path-based access to files on the checkout's disk, on a Windows share or on
// the store server ("kxts://host[:port]\path"), through a context that the
// front-end owns and hands to the data and log modules.
//
// The context and the location objects are shared between modules built by
// different compilers, so both are plain records whose first field points to
// an explicit table of functions; the order of the table is part of the
// contract. Every layout below is checked for the 32-bit product.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/abi.h"
#include "kx/storeaccess/wrappers.h"

extern "C" {

// A native file handle as a location hands it out: the platform's handle for
// local files, an opaque nonzero id for store-server files.
using RFHANDLE = KXHANDLE;

enum : std::uint16_t { RFKIND_LOCAL = 0, RFKIND_SERVER = 1 };
inline constexpr std::int32_t RFDEFAULT_PORT = 5555;
inline constexpr int RFMAX_LOCATIONS = 20;
inline constexpr int RFHANDLE_SLOTS = 100;

#pragma pack(push, 1)
struct RFADDRESS {
  char Path[128];  // local: the root folder; server: the remote part
  char Host[128];
  std::int32_t Port;
  std::uint16_t ClientWord;
  std::uint8_t ClientByte;
  std::uint16_t Kind;  // RFKIND_*
};
#pragma pack(pop)
static_assert(sizeof(RFADDRESS) == 265);
static_assert(offsetof(RFADDRESS, Host) == 128);
static_assert(offsetof(RFADDRESS, Port) == 256);
static_assert(offsetof(RFADDRESS, ClientWord) == 260);
static_assert(offsetof(RFADDRESS, ClientByte) == 262);
static_assert(offsetof(RFADDRESS, Kind) == 263);

struct CKXRF_BASE;

// The location's operations, in their binding order.
struct KXRF_VTABLE {
  void(KX_THISCALL* Destroy)(CKXRF_BASE* self, std::uint32_t deleteFlag);
  std::int32_t(KX_THISCALL* SetLocation)(CKXRF_BASE* self, const char* path,
                                         std::uint32_t clientWord, std::uint32_t clientByte);
  std::int32_t(KX_THISCALL* GetParam)(CKXRF_BASE* self);
  std::int32_t(KX_THISCALL* Connect)(CKXRF_BASE* self);
  std::int32_t(KX_THISCALL* Disconnect)(CKXRF_BASE* self);
  std::int32_t(KX_THISCALL* IsConnected)(CKXRF_BASE* self, std::int32_t refresh);
  RFADDRESS*(KX_THISCALL* GetAddress)(CKXRF_BASE* self);
  std::int32_t(KX_THISCALL* GetLastStatus)(CKXRF_BASE* self);
  std::uint32_t(KX_THISCALL* GetProfileString)(CKXRF_BASE* self, const char* section,
                                               const char* key, const char* defaultValue,
                                               char* output, std::uint32_t size,
                                               const char* profileFile);
  std::int32_t(KX_THISCALL* WriteProfileString)(CKXRF_BASE* self, const char* section,
                                                const char* key, const char* value,
                                                const char* profileFile);
  std::int32_t(KX_THISCALL* MakeDir)(CKXRF_BASE* self, const char* path);
  std::int32_t(KX_THISCALL* RemoveDir)(CKXRF_BASE* self, const char* path);
  char*(KX_THISCALL* FullPath)(CKXRF_BASE* self, char* path);
  std::int32_t(KX_THISCALL* FindFirst)(CKXRF_BASE* self, const char* pattern, std::int32_t flags,
                                       RFFINDDATA* data);
  std::int32_t(KX_THISCALL* FindNext)(CKXRF_BASE* self, RFFINDDATA* data);
  std::int32_t(KX_THISCALL* FindClose)(CKXRF_BASE* self, RFFINDDATA* data);
  std::int32_t(KX_THISCALL* Open)(CKXRF_BASE* self, const char* path, std::int32_t mode,
                                  RFHANDLE* handle);
  std::int32_t(KX_THISCALL* Create)(CKXRF_BASE* self, const char* path, RFHANDLE* handle);
  std::int32_t(KX_THISCALL* Close)(CKXRF_BASE* self, RFHANDLE handle);
  std::int32_t(KX_THISCALL* Write)(CKXRF_BASE* self, RFHANDLE handle, const void* data,
                                   std::int32_t length);
  std::int32_t(KX_THISCALL* Read)(CKXRF_BASE* self, RFHANDLE handle, void* buffer,
                                  std::int32_t length);
  std::int32_t(KX_THISCALL* Seek)(CKXRF_BASE* self, RFHANDLE handle, std::int32_t distance,
                                  std::int32_t method);
  std::int32_t(KX_THISCALL* Tell)(CKXRF_BASE* self, RFHANDLE handle);
  std::int32_t(KX_THISCALL* GetSize)(CKXRF_BASE* self, RFHANDLE handle);
  std::int32_t(KX_THISCALL* Truncate)(CKXRF_BASE* self, RFHANDLE handle, std::int32_t position);
  std::int32_t(KX_THISCALL* Flush)(CKXRF_BASE* self, RFHANDLE handle);
  std::int32_t(KX_THISCALL* Exists)(CKXRF_BASE* self, const char* path);
  std::int32_t(KX_THISCALL* Delete)(CKXRF_BASE* self, const char* path);
  std::int32_t(KX_THISCALL* Rename)(CKXRF_BASE* self, const char* oldPath, const char* newPath);
  std::int32_t(KX_THISCALL* GetTime)(CKXRF_BASE* self, RFHANDLE handle, RFFILETIME* time);
  std::int32_t(KX_THISCALL* SetTime)(CKXRF_BASE* self, const char* path, const RFFILETIME* time);
  std::int32_t(KX_THISCALL* Copy)(CKXRF_BASE* self, const char* source, const char* target);
};
static_assert(sizeof(KXRF_VTABLE) == 32 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, SetLocation) == 1 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, GetAddress) == 6 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, FullPath) == 12 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, Open) == 16 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, Exists) == 26 * sizeof(void*));
static_assert(offsetof(KXRF_VTABLE, Copy) == 31 * sizeof(void*));

// The common head of every location; a location class keeps its own state
// after it.
struct CKXRF_BASE {
  const KXRF_VTABLE* Vtbl;
  std::int32_t Param;
  RFADDRESS Address;
  std::int32_t Connected;
};

struct KXRFCONTEXT;
struct KXRFCONTEXT_VTABLE {
  void(KX_THISCALL* Destroy)(KXRFCONTEXT* self, std::uint32_t deleteFlag);
};

struct RFHANDLESLOT {
  RFHANDLE Native;  // 0: the slot is free
  CKXRF_BASE* Location;
};

struct KXRFCONTEXT {
  const KXRFCONTEXT_VTABLE* Vtbl;
  std::uint32_t ClientWord;
  std::uint32_t ClientByte;
  CKXRF_BASE* Current;
  std::int32_t HandlesInUse;
  std::int32_t HandleCount;
  RFHANDLESLOT* Handles;
  CKXRF_BASE* Locations[RFMAX_LOCATIONS];
  std::int32_t LocationCount;
};

// The 32-bit product's layout, shared with the front-end.
static_assert(sizeof(void*) != 4 || sizeof(RFHANDLESLOT) == 8);
static_assert(sizeof(void*) != 4 || sizeof(KXRFCONTEXT) == 112);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, ClientWord) == 4);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, ClientByte) == 8);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, Current) == 12);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, HandlesInUse) == 16);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, HandleCount) == 20);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, Handles) == 24);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, Locations) == 28);
static_assert(sizeof(void*) != 4 || offsetof(KXRFCONTEXT, LocationCount) == 108);
static_assert(offsetof(CKXRF_BASE, Vtbl) == 0);
}

// Makes a context current for this module (null: the module's own default).
std::int32_t StoreSetContext(KXRFCONTEXT* context);
KXRFCONTEXT* StoreGetContext();

// Prepares a context the way a front-end does, with this module's destructor.
void StoreContextInit(KXRFCONTEXT* context, std::uint32_t clientWord, std::uint32_t clientByte);
// Runs the context's own destructor: removes its locations (newest first) and
// frees its handle table. A module that was using it falls back to its default.
void StoreContextDestroy(KXRFCONTEXT* context);

// Classifies a path: 1 for a store-server path (host, port and remote part
// filled), 0 for a local or UNC path (path made full, with a trailing
// backslash). host: 128 bytes; path: 256 bytes.
std::int32_t ParseLocation(const char* text, char* host, std::int32_t* port, char* path);

std::int32_t StoreConnect(const char* path);
std::int32_t StoreIsConnected(const char* path);
std::int32_t StoreOpen(const char* path, std::int32_t mode, std::int32_t* handle);
std::int32_t StoreCreate(const char* path, std::int32_t* handle);
void StoreClose(std::int32_t handle);
std::int32_t StoreWrite(std::int32_t handle, const void* data, std::int32_t length);
std::int32_t StoreRead(std::int32_t handle, void* buffer, std::int32_t length);
std::int32_t StoreSeek(std::int32_t handle, std::int32_t distance, std::int32_t method);
std::int32_t StoreSize(std::int32_t handle);
std::int32_t StoreExists(const char* path);
std::int32_t StoreDelete(const char* path);
std::int32_t StoreRename(const char* oldPath, const char* newPath);
std::int32_t StoreMakeDir(const char* path);
std::int32_t StoreFullPath(char* path);
std::int32_t StoreCopy(const char* source, const char* target);

// The location that serves a path in the current context (null: none yet).
CKXRF_BASE* StoreFindLocation(const char* path);

// Bounds of this module's store-server exchanges, in milliseconds: the
// connect, the wait for an answer, each send. Defaults 10000, 30000, 10000.
void StoreSetServerTimeouts(std::uint32_t connectMs, std::uint32_t answerMs, std::uint32_t sendMs);

// The last error text of a store-server location's channel ("" for others).
const char* StoreServerErrorText(CKXRF_BASE* location);
