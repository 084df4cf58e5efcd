// The notifications a shared library gets from the system as processes and
// threads come and go. Windows calls a DLL's entry point at process and
// thread attach and detach; POSIX has no thread notifications, so there a
// library hears only of its own load and unload.
//
// A library that needs them places KX_LIBRARY_ENTRY(handler) in one of its
// sources, once; handler is a `bool(kx::platform::LibraryEvent)` function.
// It runs under the system's loader lock: keep it to a few file reads.
//
// A handler that answers false at process attach refuses the load: Windows
// then unloads the library and its LoadLibrary fails. A POSIX loader cannot
// be refused from a constructor, so there the library marks itself in
// KX_ATTACH_REFUSED_SYMBOL (which its version script must export) and the
// platform's loadLibrary unloads it and fails the same way.
#pragma once

namespace kx::platform {

enum class LibraryEvent { kProcessAttach, kThreadAttach, kThreadDetach, kProcessDetach };

}  // namespace kx::platform

#define KX_ATTACH_REFUSED_SYMBOL "kx_attach_refused"

#if defined(_WIN32)
#define KX_LIBRARY_ENTRY(handler)                                                               \
  extern "C" __attribute__((stdcall)) int DllMain(void*, unsigned long reason, void*) {         \
    constexpr kx::platform::LibraryEvent events[] = {                                           \
        kx::platform::LibraryEvent::kProcessDetach, kx::platform::LibraryEvent::kProcessAttach, \
        kx::platform::LibraryEvent::kThreadAttach, kx::platform::LibraryEvent::kThreadDetach};  \
    return reason < 4 && !handler(events[reason]) ? 0 : 1;                                      \
  }
#else
#define KX_LIBRARY_ENTRY(handler)                                                    \
  extern "C" {                                                                       \
  __attribute__((visibility("default"))) int kx_attach_refused = 0;                  \
  }                                                                                  \
  namespace {                                                                        \
  __attribute__((constructor)) void kxLibraryLoaded() {                              \
    if (!handler(kx::platform::LibraryEvent::kProcessAttach)) kx_attach_refused = 1; \
  }                                                                                  \
  __attribute__((destructor)) void kxLibraryUnloaded() {                             \
    handler(kx::platform::LibraryEvent::kProcessDetach);                             \
  }                                                                                  \
  }
#endif
