// A folder of its own for one fuzzing process, emptied between inputs.
#pragma once
#include <cstdint>
#include <string>

#include "kx/testing/temp_folder.h"

namespace kx::kxdb::fuzz {

inline kx::testing::TempFolder& folder() {
  static kx::testing::TempFolder instance;
  return instance;
}

inline void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  folder().write(name, std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace kx::kxdb::fuzz
