#include "kx/testing/exported_proc.h"

#include <string>

namespace kx::testing {

void* exportedProc(platform::LibraryHandle library, const char* name, std::size_t argumentBytes) {
  if (library == nullptr) return nullptr;
  if (void* plain = platform::libraryProc(library, name)) return plain;
  const std::string decorated = "_" + std::string(name) + "@" + std::to_string(argumentBytes);
  return platform::libraryProc(library, decorated.c_str());
}

}  // namespace kx::testing
