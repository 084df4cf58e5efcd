// An export found the way its callers name it. On 32-bit Windows a library
// exports its standard calls under decorated names ("_KXAUX_GetPath@8"), so
// there the plain name is not found and the decorated one is tried, its byte
// count given or taken from the arguments of the pointer type asked for.
#pragma once
#include <cstddef>

#include "kx/platform/library.h"

namespace kx::testing {

// The bytes a function type's arguments take on the stack.
template <typename T>
struct ArgumentBytes;
template <typename R, typename... A>
struct ArgumentBytes<R (*)(A...)> {
  static constexpr std::size_t value = (std::size_t{0} + ... + ((sizeof(A) + 3) / 4 * 4));
};
// Variadic functions use the C convention and are never decorated.
template <typename R, typename... A>
struct ArgumentBytes<R (*)(A..., ...)> {
  static constexpr std::size_t value = 0;
};
// Only on 32-bit x86 is a standard call a function type of its own.
#if defined(__i386__)
template <typename R, typename... A>
struct ArgumentBytes<R(__attribute__((stdcall))*)(A...)> : ArgumentBytes<R (*)(A...)> {};
#endif

// `name` in `library`, else "_<name>@<argumentBytes>"; null when neither is
// there (or `library` is null).
void* exportedProc(platform::LibraryHandle library, const char* name, std::size_t argumentBytes);

template <typename T>
T exportedProc(platform::LibraryHandle library, const char* name) {
  return reinterpret_cast<T>(exportedProc(library, name, ArgumentBytes<T>::value));
}

}  // namespace kx::testing
