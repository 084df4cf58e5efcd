// A kxaux32 export found the way its callers name it. On 32-bit Windows the
// library exports its standard calls under decorated names
// ("_KXAUX_GetPath@8"), so there the plain name is not found and the
// decorated one is tried, its byte count taken from the arguments.
#pragma once
#include <cstddef>
#include <string>

#include "kx/platform/library.h"

namespace kx::kxaux::test {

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
#if defined(_WIN32) && defined(__i386__)
template <typename R, typename... A>
struct ArgumentBytes<R(__attribute__((stdcall))*)(A...)> : ArgumentBytes<R (*)(A...)> {};
#endif

inline void* exportedProc(platform::LibraryHandle library, const char* name,
                          std::size_t argumentBytes) {
  if (library == nullptr) return nullptr;
  if (void* plain = platform::libraryProc(library, name)) return plain;
  const std::string decorated = "_" + std::string(name) + "@" + std::to_string(argumentBytes);
  return platform::libraryProc(library, decorated.c_str());
}

template <typename T>
T exportedProc(platform::LibraryHandle library, const char* name) {
  return reinterpret_cast<T>(exportedProc(library, name, ArgumentBytes<T>::value));
}

}  // namespace kx::kxaux::test
