// The built library exports exactly the names of its export table (on
// Linux the plain names; the Windows table is checked by exports_tefsock32).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Compares two sets of names, the first word of each table entry and the symbols listed for the
// staged library, so a missing export fails as surely as an extra one.
TEST(Exports, MatchTheExportTable) {
#ifndef TEFSOCK32_LIST_SYMBOLS
  GTEST_SKIP() << "no symbol lister for this kind of library";
#else
  const char* stage = std::getenv("KX_STAGE_DIR");
  ASSERT_NE(stage, nullptr) << "run through ctest, which names the stage folder";
  std::set<std::string> table;
  std::ifstream in(TEFSOCK32_EXPORTS_FILE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    table.insert(name);
  }
  // A table file that did not open leaves the set empty, which would equal an empty listing; the
  // count rules that out.
  EXPECT_EQ(table.size(), 10u);
  EXPECT_EQ(table.count("DisconectaSiTef"), 1u);

  const std::string command =
      std::string(TEFSOCK32_LIST_SYMBOLS) + " '" + stage + "/tefsock32.dll'";
  // The shell starts even if the lister cannot run, so that failure shows only as missing names in
  // the last comparison.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr) << command;
  std::set<std::string> exported;
  char row[512];
  while (std::fgets(row, sizeof row, pipe.get()) != nullptr) {
    std::istringstream fields(row);
    std::string address, type, name;
    fields >> address >> type >> name;
    // A row of fewer than three fields leaves name empty and is skipped. The cut at '@' turns
    // "Foo@@V1" into "Foo"; without '@' the name stays whole.
    if (!name.empty() && type != "A") exported.insert(name.substr(0, name.find('@')));
  }
  EXPECT_EQ(exported, table);
#endif
}

}  // namespace
