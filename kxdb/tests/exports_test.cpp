// The built kxdb32.dll exports exactly its export table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Compares two sets of names, those listed in the export table file and those the symbol lister
// prints for the library in the stage folder, so a missing export fails as surely as an extra one.
TEST(Exports, MatchTheExportTable) {
#ifndef KXDB_LIST_SYMBOLS
  GTEST_SKIP() << "no symbol lister for this kind of library";
#else
  const char* stage = std::getenv("KX_STAGE_DIR");
  if (stage == nullptr) GTEST_SKIP() << "run through ctest, which names the stage folder";
  std::set<std::string> table;
  std::ifstream in(KXDB_EXPORTS_FILE);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, bytes;
    fields >> name >> bytes;
    EXPECT_EQ(std::stoi(bytes) % 4, 0) << name;
    table.insert(name);
  }
  EXPECT_EQ(table.size(), 34u);
  const std::string command = std::string(KXDB_LIST_SYMBOLS) + " '" + stage + "/kxdb32.dll'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // A symbol such as Name@8 is cut at the @ to match the table; without one, find gives npos and
    // substr keeps the whole name. Lines with fewer than three fields leave the name empty and are
    // passed over.
    if (!name.empty()) exported.insert(name.substr(0, name.find('@')));
  }
  EXPECT_EQ(exported, table);
#endif
}

}  // namespace
