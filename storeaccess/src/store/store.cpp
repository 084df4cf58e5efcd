// The Store* operations: find the location of a path in the current context,
// keep the table of open handles, and forward to the location's table.
#include "kx/storeaccess/store.h"

#include <cstring>

#include "kx/platform/library.h"
#include "kx/storeaccess/memory.h"
#include "locations.h"

namespace {

void DestroyContents(KXRFCONTEXT* context);

void KX_THISCALL DestroyContextThunk(KXRFCONTEXT* context, std::uint32_t) {
  DestroyContents(context);
}

const KXRFCONTEXT_VTABLE kContextTable = {DestroyContextThunk};

// Constant-initialised: usable before any constructor of this module runs.
KXRFCONTEXT defaultContext = {&kContextTable, 0, 0, nullptr, 0, 0, nullptr, {}, 0};
KXRFCONTEXT* currentContext = &defaultContext;

// The default context goes when the module is unloaded.
struct DefaultContextOwner {
  ~DefaultContextOwner() { DestroyContents(&defaultContext); }
} defaultContextOwner;

// A location made here but kept in another module's context is called
// through this module's code until that context is destroyed, whenever that
// is: from then on this module must never be unloaded.
void KeepModuleLoaded(const KXRFCONTEXT* context) {
  static bool pinned = false;
  if (pinned || context == &defaultContext) return;
  pinned = kx::platform::pinModuleOf(reinterpret_cast<const void*>(&KeepModuleLoaded));
}

void RemoveLocation(KXRFCONTEXT* context, int index) {
  CKXRF_BASE* location = context->Locations[index];
  for (int i = 0; i < context->HandleCount && context->Handles != nullptr; ++i) {
    if (context->Handles[i].Location == location) {
      context->Handles[i] = RFHANDLESLOT{0, nullptr};
      --context->HandlesInUse;
    }
  }
  if (context->Current == location) context->Current = nullptr;
  for (int i = index; i + 1 < context->LocationCount; ++i)
    context->Locations[i] = context->Locations[i + 1];
  context->Locations[--context->LocationCount] = nullptr;
  location->Vtbl->Destroy(location, 1);
}

void DestroyContents(KXRFCONTEXT* context) {
  while (context->LocationCount > 0) RemoveLocation(context, context->LocationCount - 1);
  if (context->Handles != nullptr) MemFree(context->Handles);
  context->Handles = nullptr;
  context->HandleCount = context->HandlesInUse = 0;
  context->Current = nullptr;
}

bool Matches(CKXRF_BASE* location, bool server, const char* host, std::int32_t port) {
  const RFADDRESS* a = location->Vtbl->GetAddress(location);
  if (!server) return a->Kind == RFKIND_LOCAL;
  return a->Kind == RFKIND_SERVER && a->Port == port && SameHost(host, a->Host);
}

CKXRF_BASE* CreateLocation(KXRFCONTEXT* context, const char* path, bool server) {
  if (context->LocationCount >= RFMAX_LOCATIONS) return nullptr;
  CKXRF_BASE* location = server ? NewServerLocation() : NewLocalLocation();
  if (location == nullptr) return nullptr;
  if (!location->Vtbl->SetLocation(location, path, context->ClientWord, context->ClientByte)) {
    location->Vtbl->Destroy(location, 1);
    return nullptr;
  }
  KeepModuleLoaded(context);
  context->Locations[context->LocationCount++] = location;
  context->Current = location;
  return location;
}

enum class Create { kNever, kLocal, kAny };

// The location serving `path`; local paths get theirs on first use, server
// paths only through StoreConnect.
CKXRF_BASE* Locate(const char* path, Create create) {
  if (path == nullptr) return nullptr;
  KXRFCONTEXT* context = currentContext;
  const bool server = IsServerPathText(path);
  char host[128] = "";
  std::int32_t port = 0;
  if (server && !SplitServerPath(path, host, &port, nullptr)) return nullptr;
  for (int i = 0; i < context->LocationCount; ++i) {
    CKXRF_BASE* location = context->Locations[i];
    if (Matches(location, server, host, port)) {
      context->Current = location;
      return location;
    }
  }
  if (create == Create::kNever || (server && create != Create::kAny)) return nullptr;
  return CreateLocation(context, path, server);
}

bool EnsureHandleTable(KXRFCONTEXT* context) {
  if (context->Handles != nullptr) return true;
  void* table = MemRealloc(nullptr, sizeof(RFHANDLESLOT) * RFHANDLE_SLOTS);
  if (table == nullptr) return false;
  std::memset(table, 0, sizeof(RFHANDLESLOT) * RFHANDLE_SLOTS);
  context->Handles = static_cast<RFHANDLESLOT*>(table);
  context->HandleCount = RFHANDLE_SLOTS;
  context->HandlesInUse = 0;
  return true;
}

// Slot 0 is never used: index 0 means "no handle".
std::int32_t FreeSlot(const KXRFCONTEXT* context) {
  for (std::int32_t i = 1; i < context->HandleCount; ++i) {
    if (context->Handles[i].Native == 0) return i;
  }
  return 0;
}

RFHANDLESLOT* Slot(std::int32_t index) {
  KXRFCONTEXT* context = currentContext;
  if (index <= 0 || index >= context->HandleCount || context->Handles == nullptr) return nullptr;
  RFHANDLESLOT* slot = &context->Handles[index];
  if (slot->Location == nullptr || slot->Native == 0) return nullptr;
  context->Current = slot->Location;
  return slot;
}

// Opens or creates through the location, but only when a slot is free for
// the handle: a file opened without one could be neither used nor closed.
std::int32_t OpenInto(const char* path, std::int32_t mode, bool create, std::int32_t* handle) {
  CKXRF_BASE* location = Locate(path, Create::kLocal);
  if (location == nullptr) return RFERR_GENERIC;
  KXRFCONTEXT* context = currentContext;
  if (!EnsureHandleTable(context)) return RFERR_GENERIC;
  const std::int32_t index = FreeSlot(context);
  if (index == 0) {
    if (handle != nullptr) *handle = 0;
    return RFERR_GENERIC;
  }
  RFHANDLE native = 0;
  const std::int32_t result = create ? location->Vtbl->Create(location, path, &native)
                                     : location->Vtbl->Open(location, path, mode, &native);
  if (result != 0) return result;
  if (native == 0) return RFERR_GENERIC;  // 0 marks a free slot: never a file's handle
  context->Handles[index] = RFHANDLESLOT{native, location};
  ++context->HandlesInUse;
  if (handle != nullptr) *handle = index;
  return 0;
}

}  // namespace

std::int32_t StoreSetContext(KXRFCONTEXT* context) {
  currentContext = context != nullptr ? context : &defaultContext;
  return 1;
}

KXRFCONTEXT* StoreGetContext() { return currentContext; }

void StoreContextInit(KXRFCONTEXT* context, std::uint32_t clientWord, std::uint32_t clientByte) {
  std::memset(context, 0, sizeof *context);
  context->Vtbl = &kContextTable;
  context->ClientWord = clientWord;
  context->ClientByte = clientByte;
}

void StoreContextDestroy(KXRFCONTEXT* context) {
  if (context == nullptr) return;
  context->Vtbl->Destroy(context, 0);
  if (currentContext == context) currentContext = &defaultContext;
}

CKXRF_BASE* StoreFindLocation(const char* path) { return Locate(path, Create::kNever); }

std::int32_t StoreConnect(const char* path) {
  CKXRF_BASE* location = Locate(path, Create::kAny);
  if (location == nullptr) return 0;
  if (location->Vtbl->IsConnected(location, 1)) return 1;
  return location->Vtbl->Connect(location) ? 1 : 0;
}

std::int32_t StoreIsConnected(const char* path) {
  CKXRF_BASE* location = Locate(path, Create::kNever);
  return location != nullptr ? location->Vtbl->IsConnected(location, 0) : 0;
}

std::int32_t StoreOpen(const char* path, std::int32_t mode, std::int32_t* handle) {
  return OpenInto(path, mode, false, handle);
}

std::int32_t StoreCreate(const char* path, std::int32_t* handle) {
  return OpenInto(path, RFOPEN_READ | RFOPEN_WRITE, true, handle);
}

void StoreClose(std::int32_t handle) {
  RFHANDLESLOT* slot = Slot(handle);
  if (slot == nullptr) return;
  CKXRF_BASE* location = slot->Location;
  const RFHANDLE native = slot->Native;
  *slot = RFHANDLESLOT{0, nullptr};
  --currentContext->HandlesInUse;
  location->Vtbl->Close(location, native);
}

std::int32_t StoreWrite(std::int32_t handle, const void* data, std::int32_t length) {
  RFHANDLESLOT* slot = Slot(handle);
  if (slot == nullptr) return 0;
  return slot->Location->Vtbl->Write(slot->Location, slot->Native, data, length) == 1 ? 1 : 0;
}

std::int32_t StoreRead(std::int32_t handle, void* buffer, std::int32_t length) {
  RFHANDLESLOT* slot = Slot(handle);
  if (slot == nullptr) return -1;
  return slot->Location->Vtbl->Read(slot->Location, slot->Native, buffer, length);
}

std::int32_t StoreSeek(std::int32_t handle, std::int32_t distance, std::int32_t method) {
  RFHANDLESLOT* slot = Slot(handle);
  if (slot == nullptr) return -1;
  return slot->Location->Vtbl->Seek(slot->Location, slot->Native, distance, method);
}

std::int32_t StoreSize(std::int32_t handle) {
  RFHANDLESLOT* slot = Slot(handle);
  if (slot == nullptr) return -1;
  return slot->Location->Vtbl->GetSize(slot->Location, slot->Native);
}

std::int32_t StoreExists(const char* path) {
  CKXRF_BASE* location = Locate(path, Create::kLocal);
  return location != nullptr && location->Vtbl->Exists(location, path) ? 1 : 0;
}

std::int32_t StoreDelete(const char* path) {
  CKXRF_BASE* location = Locate(path, Create::kLocal);
  return location != nullptr ? location->Vtbl->Delete(location, path) : 0;
}

std::int32_t StoreRename(const char* oldPath, const char* newPath) {
  CKXRF_BASE* location = Locate(oldPath, Create::kLocal);
  if (location == nullptr) return 0;
  // Both names must lie in one location: a rename cannot move a file
  // between the checkout and the server.
  if (Locate(newPath, Create::kNever) != location) return 0;
  return location->Vtbl->Rename(location, oldPath, newPath);
}

std::int32_t StoreMakeDir(const char* path) {
  CKXRF_BASE* location = Locate(path, Create::kLocal);
  return location != nullptr ? location->Vtbl->MakeDir(location, path) : 0;
}

std::int32_t StoreFullPath(char* path) {
  CKXRF_BASE* location = Locate(path, Create::kLocal);
  if (location == nullptr || std::strlen(path) > 127) return 0;
  location->Vtbl->FullPath(location, path);
  return 1;
}

std::int32_t StoreCopy(const char* source, const char* target) {
  CKXRF_BASE* from = Locate(source, Create::kLocal);
  CKXRF_BASE* to = Locate(target, Create::kLocal);
  if (from == nullptr || to == nullptr) return 0;
  if (from == to) return from->Vtbl->Copy(from, source, target);
  return StreamCopy(from, source, to, target);
}
