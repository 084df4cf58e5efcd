// The keyboard controller's ports with the x86 `in` and `out` instructions.
// Windows 9x lets any process run them; Windows NT faults them with a
// privileged-instruction exception unless a port driver opened the I/O
// permission map. The probe runs one `in` under a vectored handler that
// steps over the faulting instruction, so a refusal never reaches the host.
#include "../common/port_io_native.h"
#include "kx/platform/errors.h"
#include "kx/platform/win32/win.h"

namespace kx::platform::detail {
namespace {

constexpr unsigned char kInDx = 0xEC;  // in al, dx (one byte)

volatile LONG probing = 0;
volatile LONG faulted = 0;

std::uint8_t inDx(std::uint16_t port) {
  std::uint8_t value;
  __asm__ __volatile__("inb %%dx, %%al" : "=a"(value) : "d"(port));
  return value;
}

LONG CALLBACK onProbeFault(EXCEPTION_POINTERS* info) {
  if (probing == 0) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_PRIV_INSTRUCTION &&
      record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto* at = static_cast<const unsigned char*>(record->ExceptionAddress);
  if (at == nullptr || *at != kInDx) return EXCEPTION_CONTINUE_SEARCH;
  faulted = 1;
#if defined(__x86_64__)
  info->ContextRecord->Rip += 1;
  info->ContextRecord->Rax = 0xFF;
#else
  info->ContextRecord->Eip += 1;
  info->ContextRecord->Eax = 0xFF;
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

std::uint32_t probeNativePorts() {
  PVOID handler = AddVectoredExceptionHandler(1, onProbeFault);
  if (handler == nullptr) return kErrAccessDenied;
  faulted = 0;
  probing = 1;
  (void)inDx(0x64);
  probing = 0;
  RemoveVectoredExceptionHandler(handler);
  return faulted != 0 ? static_cast<std::uint32_t>(kErrAccessDenied) : 0u;
}

std::uint8_t nativeReadPort(std::uint16_t port) { return inDx(port); }

void nativeWritePort(std::uint16_t port, std::uint8_t value) {
  __asm__ __volatile__("outb %%al, %%dx" : : "a"(value), "d"(port));
}

}  // namespace kx::platform::detail
