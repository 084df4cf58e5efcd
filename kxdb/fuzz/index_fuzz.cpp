// Any bytes as an index file: attaching it, searching, walking and changing
// it answers codes and touches nothing but that file.
#include <cstdint>
#include <cstring>

#include "fuzz_folder.h"
#include "index_tree.h"
#include "kx/kxdb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kx::kxdb;
  using namespace kx::kxdb::fuzz;
  if (size < 2) return 0;
  // The first byte picks the key: a 4-byte number or a 20-byte text; the
  // second whether equal keys are allowed.
  const KeyField field = (data[0] & 1) != 0 ? KeyField{TC_INT32, 4} : KeyField{TC_TEXTO, 20};
  const bool equalKeys = (data[1] & 1) != 0;
  writeFile("t.idx", data + 2, size - 2);
  std::unique_ptr<IndexTree> tree;
  const std::string path = folder().windowsPath("t.idx");
  if (IndexTree::open(path, 0x02, field, equalKeys, &tree) != 0) return 0;
  Entry entry;
  int steps = 0;
  for (tree->first(); tree->next(&entry) == 0 && steps < 100000; ++steps) {
  }
  for (tree->last(); tree->previous(&entry) == 0 && steps < 200000; ++steps) {
  }
  std::array<std::uint8_t, kMaxKeyLength> key{};
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::memcpy(key.data(), &i, sizeof i);
    key[0] = static_cast<std::uint8_t>('A' + i % 26);
    tree->exactSearch(key.data(), &entry);
    if (i % 2 == 0) {
      tree->insert(i, key.data());
    } else {
      tree->remove(i - 1, key.data());
    }
  }
  tree->close();
  return 0;
}
