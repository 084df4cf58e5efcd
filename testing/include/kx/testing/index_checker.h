// Reads an index file's bytes on its own, apart from the library that wrote
// it, and checks the tree: header, page fields, keys in order, every page
// reached once from the root or on the free list, and nothing else.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kx::testing {

struct IndexCheck {
  bool ok = false;
  std::string problem;  // the first fault found
  // The entries in key order: record number and key bytes.
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  int height = 0;
  int freePages = 0;
};

// `compare` orders two keys (<0, 0, >0); `unique`: equal keys are a fault.
IndexCheck checkIndexFile(const std::string& file, std::size_t keyLength,
                          const std::function<int(const std::string&, const std::string&)>& compare,
                          bool unique);

}  // namespace kx::testing
