// The frame every module is written on.
//
// A module derives one class from kx::module::Module, holding all of its
// state, and names it once with KX_MODULE_ENTRY. That defines the module's
// DriverProc: the single object is made on the first message and lives until
// the library is unloaded, so the next load starts from the defaults again.
//
//   class Scale final : public kx::module::Module {
//    public:
//     Scale() : Module("SCFZ") {}
//     std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;
//   };
//   KX_MODULE_ENTRY(Scale)
//
// The frame answers what every module answers the same way: it keeps the
// instance handle and the host's idle callback given with DM_LOAD, answers
// message numbers the module does not define with 0 and a trace line, and
// turns any exception into the message's failure result and a trace line, so
// nothing but a result ever leaves DriverProc.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/driverproc.h"
#include "kx/platform/abi.h"

namespace kx::module {

// One call of DriverProc, as the host made it.
struct Message {
  std::uint32_t driverId = 0;
  std::uint32_t message = 0;
  DRVPARAM p1 = 0;
  DRVPARAM p2 = 0;
};

// Where a message defines an argument as 16-bit values, only these bits count.
inline std::uint16_t lowWord(DRVPARAM p) { return static_cast<std::uint16_t>(p & 0xFFFF); }
inline std::uint16_t highWord(DRVPARAM p) { return static_cast<std::uint16_t>((p >> 16) & 0xFFFF); }
// DM_CONFIGURE's owner window: the low 16 bits of p1 as a window handle
// (kx::platform::WindowHandle).
inline void* ownerWindow(DRVPARAM p) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(lowWord(p)));
}

// An argument that carries a pointer (null when the host passed 0).
template <typename T>
T* pointerParam(DRVPARAM p) {
  return reinterpret_cast<T*>(p);
}

class Module {
 public:
  // `tag` names the module in trace lines; it must outlive the object (a literal).
  explicit Module(const char* tag) : tag_(tag) {}
  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const char* tag() const { return tag_; }
  // The instance handle of the first DM_LOAD; 0 before it.
  DRVPARAM instance() const { return instance_; }
  // The host's idle callback, or null (none given, or removed by a later DM_LOAD).
  IdleProc idleProc() const { return idle_; }
  // Calls the host's idle callback between the polls of a long wait. False
  // when the host gave none: the caller then pumps messages its own way.
  bool callIdle() const;

  // Writes one line to the trace log under the module's tag. Never throws.
  // Modules normally leave it alone; a test module may also record the line.
  virtual void trace(const char* text) noexcept;
  // printf-style trace; the text is cut at 1023 bytes.
  void tracef(const char* format, ...) noexcept KX_PRINTF_CHECK(2);

  // Serves one message: the common messages go to the handlers below, 8 to
  // 0x100 are undefined, the rest go to onMessage. Exceptions pass through;
  // the barrier is around this call (see dispatch).
  std::int32_t serve(const Message& m);

  // What a message answers when its handler throws: 0 for the common
  // messages (refused), -1 for DM_CONFIGURE (no dialog could be shown), and
  // DRVRET_ERRO for class messages. Families with other failure codes override.
  virtual std::int32_t failureResult(std::uint32_t message) const noexcept;

 protected:
  // The common messages. The defaults answer as a module with nothing to do.
  // DM_LOAD: the frame has already kept the instance handle and idle callback.
  virtual std::int32_t onLoad(std::uint32_t driverId);
  // DM_OPEN: `classKey` is the device-class key (may be null); 0 refuses.
  virtual std::int32_t onOpen(std::uint32_t driverId, const char* classKey, DRVPARAM openArg);
  virtual std::int32_t onClose(std::uint32_t driverId);
  // Device drivers answer 0 (the default); data and log modules override.
  virtual std::int32_t onFree(std::uint32_t driverId);
  // The dialog's result: 1 confirmed, 0 cancelled, -1 not shown (the default).
  virtual std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow);
  virtual std::int32_t onInstall(std::uint32_t driverId);
  virtual std::int32_t onRemove(std::uint32_t driverId);
  // Class and data messages (DM_USER and above, and 0). std::nullopt means
  // the module does not define the number: the frame answers 0 and traces it.
  virtual std::optional<std::int32_t> onMessage(const Message& m);

 private:
  void takeLoadInfo(const Message& m);
  std::int32_t undefined(const Message& m);

  const char* tag_;
  DRVPARAM instance_ = 0;
  IdleProc idle_ = nullptr;
};

// Writes one trace line under `tag` (kxaux32's trace log).
void writeTraceLine(const char* tag, const char* text) noexcept;

// Runs one message on the module that `instance` returns (making it on first
// use), inside the barrier: any exception, also one thrown while making the
// module, becomes the message's failure result and a trace line.
std::int32_t dispatch(Module& (*instance)(), const Message& m) noexcept;

}  // namespace kx::module

// Defines DriverProc for `ModuleClass` (default-constructible, derived from
// kx::module::Module). Use once, at namespace scope, in one source file.
#define KX_MODULE_ENTRY(ModuleClass)                                             \
  namespace {                                                                    \
  kx::module::Module& kxModuleInstance() {                                       \
    static ModuleClass module;                                                   \
    return module;                                                               \
  }                                                                              \
  }                                                                              \
  extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverProc(                       \
      std::uint32_t driverId, std::uint32_t message, DRVPARAM p1, DRVPARAM p2) { \
    return kx::module::dispatch(&kxModuleInstance, {driverId, message, p1, p2}); \
  }
