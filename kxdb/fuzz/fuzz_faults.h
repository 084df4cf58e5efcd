// File faults for a fuzzing program, through the platform's seam: the
// program exports the overrides table that every copy of the platform layer
// looks for. Include it in one source of a program only. Kept apart from the
// test kit so a fuzzer compiles the library and nothing else.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/abi.h"
#include "kx/platform/overrides.h"

namespace kx::kxdb::fuzz {

// The folder every file the library opens or renames must lie in (Windows
// form, trailing backslash; empty: any), and whether one lay elsewhere.
struct FileBounds {
  std::string folder;
  std::string outside;  // the first path elsewhere
};
inline FileBounds& fileBounds() {
  static FileBounds bounds;
  return bounds;
}

// One kind of file operation that fails: the one after `skip` of its kind,
// and with `sticky` every one after it; a failing write first moves `moved`
// bytes. `met` counts the failures made.
struct FaultPlan {
  bool armed = false;
  std::uint32_t operation = kxFileWrite;
  int skip = 0;
  bool sticky = false;
  std::uint32_t moved = 0;
  int met = 0;
};

inline FaultPlan& faultPlan() {
  static FaultPlan plan;
  return plan;
}

// Arms the plan while alive.
class Faults {
 public:
  Faults(std::uint32_t operation, int skip, bool sticky, std::uint32_t moved) {
    faultPlan() = FaultPlan{true, operation, skip, sticky, moved, 0};
  }
  ~Faults() { faultPlan().armed = false; }
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
  int met() const { return faultPlan().met; }
};

inline std::uint32_t fuzzFileFault(KxFileOperation operation, const char* path,
                                   std::uint32_t length, std::uint32_t* moved) {
  FileBounds& bounds = fileBounds();
  if (path != nullptr && (operation == kxFileOpen || operation == kxFileRename) &&
      !bounds.folder.empty() && bounds.outside.empty()) {
    std::string given = path;
    for (char& c : given) c = c == '/' ? '\\' : c;
    const bool inside = given.size() > bounds.folder.size() &&
                        given.compare(0, bounds.folder.size(), bounds.folder) == 0 &&
                        given.find("\\..", bounds.folder.size() - 1) == std::string::npos;
    if (!inside) bounds.outside = given;
  }
  FaultPlan& plan = faultPlan();
  if (!plan.armed || operation != plan.operation) return 0;
  if (plan.skip > 0) {
    --plan.skip;
    return 0;
  }
  if (!plan.sticky) plan.armed = false;
  ++plan.met;
  if (moved != nullptr) *moved = plan.moved < length ? plan.moved : length;
  return operation == kxFileWrite ? 112u : 31u;  // disk full; device not working
}

}  // namespace kx::kxdb::fuzz

extern "C" KX_PROGRAM_EXPORT const KxPlatformOverrides* kx_platform_overrides() {
  static const KxPlatformOverrides table = [] {
    KxPlatformOverrides t{};
    t.size = sizeof(KxPlatformOverrides);
    t.fileFault = kx::kxdb::fuzz::fuzzFileFault;
    return t;
  }();
  return &table;
}
