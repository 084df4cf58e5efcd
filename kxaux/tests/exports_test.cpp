// The built kxaux32.dll exports exactly what its export table says: nothing
// outside the table, and every row of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef KXAUX_LIST_SYMBOLS
struct ExportRow {
  std::string name;
  std::string arguments;  // byte count, or "cdecl"
  std::string area;
};

std::vector<ExportRow> readExportTable() {
  std::vector<ExportRow> rows;
  std::ifstream in(KXAUX_EXPORTS_FILE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ExportRow row;
    fields >> row.name >> row.arguments >> row.area;
    rows.push_back(row);
  }
  return rows;
}
#endif

TEST(Exports, MatchTheExportTable) {
#ifndef KXAUX_LIST_SYMBOLS
  GTEST_SKIP() << "no symbol lister for this kind of library";
#else
  const char* stage = std::getenv("KX_STAGE_DIR");
  ASSERT_NE(stage, nullptr) << "run through ctest, which names the stage folder";

  const std::vector<ExportRow> rows = readExportTable();
  ASSERT_FALSE(rows.empty()) << KXAUX_EXPORTS_FILE;
  std::set<std::string> tableNames;
  for (const ExportRow& row : rows) {
    EXPECT_TRUE(row.name.rfind("KXAUX_", 0) == 0) << row.name;
    EXPECT_FALSE(row.area.empty()) << row.name << " has no area";
    tableNames.insert(row.name);
  }

  const std::string command = std::string(KXAUX_LIST_SYMBOLS) + " '" + stage + "/kxaux32.dll'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr) << command;
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    // "<address> <type> <name>[@version]"
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    if (name.empty()) continue;
    exported.insert(name.substr(0, name.find('@')));
  }
  ASSERT_FALSE(exported.empty()) << command;

  for (const std::string& name : exported) {
    EXPECT_TRUE(tableNames.count(name) == 1) << name << " is exported but not in the table";
  }
  for (const ExportRow& row : rows) {
    EXPECT_TRUE(exported.count(row.name) == 1)
        << row.name << " (" << row.area << ") is not exported";
  }
#endif
}

}  // namespace
