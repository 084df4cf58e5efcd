// The notifications a shared library gets from the system as processes and
// threads come and go. Windows calls a DLL's entry point at process and
// thread attach and detach; POSIX has no thread notifications, so there a
// library hears only of its own load and unload.
//
// A library that needs them places KX_LIBRARY_ENTRY(handler) in one of its
// sources, once; handler is a `void(kx::platform::LibraryEvent)` function.
// It runs under the system's loader lock: keep it to a few file reads.
#pragma once

namespace kx::platform {

enum class LibraryEvent { kProcessAttach, kThreadAttach, kThreadDetach, kProcessDetach };

}  // namespace kx::platform

#if defined(_WIN32)
#define KX_LIBRARY_ENTRY(handler)                                                               \
  extern "C" __attribute__((stdcall)) int DllMain(void*, unsigned long reason, void*) {         \
    constexpr kx::platform::LibraryEvent events[] = {                                           \
        kx::platform::LibraryEvent::kProcessDetach, kx::platform::LibraryEvent::kProcessAttach, \
        kx::platform::LibraryEvent::kThreadAttach, kx::platform::LibraryEvent::kThreadDetach};  \
    if (reason < 4) handler(events[reason]);                                                    \
    return 1;                                                                                   \
  }
#else
#define KX_LIBRARY_ENTRY(handler)                        \
  namespace {                                            \
  __attribute__((constructor)) void kxLibraryLoaded() {  \
    handler(kx::platform::LibraryEvent::kProcessAttach); \
  }                                                      \
  __attribute__((destructor)) void kxLibraryUnloaded() { \
    handler(kx::platform::LibraryEvent::kProcessDetach); \
  }                                                      \
  }
#endif
