// The files a table keeps beside it (the copy list of a copy cut short, the
// crash marker of a writer that died) are acted on only when they name this
// table's own files in its folder, each once. Anything else is left alone
// with a trace line, and the table opens as it is: no file of another table
// and nothing outside the folder changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kx/testing/file_faults.h"
#include "kx/testing/log_reader.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

using kx::testing::TempFolder;

// Every file of a folder and the folders below it, by name.
std::map<std::string, std::string> snapshot(const TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.native())) {
    if (!entry.is_regular_file()) continue;
    const std::string name =
        std::filesystem::relative(entry.path(), folder.native()).generic_string();
    files[name] = folder.read(name);
  }
  return files;
}

// The library's lines in the trace logs that kxaux32 writes.
std::size_t tracedLines(const TempFolder& logs, const std::string& part) {
  std::size_t count = 0;
  if (!logs.exists("logerros")) return 0;
  for (const std::string& name : logs.names("logerros")) {
    if (name.rfind("trace.", 0) != 0) continue;
    auto log = kx::testing::readLog(logs.windowsPath("logerros\\" + name));
    for (const std::string& line : log.lines) {
      if (line.find("[kxdb32]") != std::string::npos && line.find(part) != std::string::npos) {
        ++count;
      }
    }
  }
  return count;
}

// Products T (20 records, index prodcod) and O (5 records, index outcod)
// in one folder, closed; a folder beside it stands for everything outside.
class SideFilesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    makeTable("produtos", "prodcod", "T", 20);
    makeTable("outra", "outcod", "O", 5);
  }
  void makeTable(const char* name, const char* index, const std::string& prefix, int count) {
    createProducts(name);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, index, 1, DB_CRIA_INDICE), DB_OK);
    for (int i = 0; i < count; ++i) ASSERT_EQ(insert({prefix + std::to_string(i), i, "1"}), DB_OK);
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
  // The codes of a table walked by its index, read on a connection of its
  // own, or the first failure.
  std::vector<std::string> walk(const char* table, const char* index, std::uint32_t flags = 0x02) {
    CONEXAO c = 0;
    EXPECT_EQ(DBASE_Conecta(&c, folder_.windows().c_str()), DB_OK);
    std::vector<std::string> codes;
    int r = DBASE_Abre(c, table, flags);
    if (r == DB_OK) r = DBASE_AssociaIndiceId(c, index, 1, 0);
    if (r == DB_OK) r = DBASE_IndiceAtualId(c, 1);
    std::vector<std::uint8_t> record(25);
    if (r == DB_OK) {
      for (r = DBASE_Primeiro(c, record.data()); r == DB_OK; r = DBASE_Proximo(c, record.data())) {
        codes.push_back(codeOf(record));
      }
    }
    if (r != DB_NAO_ENCONTRADO) codes.push_back("error " + std::to_string(r));
    DBASE_Desconecta(c);
    return codes;
  }
  std::vector<std::string> codes(const std::string& prefix, int count) {
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i) all.push_back(prefix + std::to_string(i));
    std::sort(all.begin(), all.end());
    return all;
  }
  // A damaged side file must leave every file as it was (but the side file
  // itself, which a writer removes), both tables reading as they did, and
  // one trace line naming it.
  void expectIgnored(const char* sideFile, const std::string& text) {
    for (std::uint32_t flags : {0x40u, 0x02u | 0x40u}) {
      SCOPED_TRACE(flags);
      folder_.write(sideFile, text);
      std::map<std::string, std::string> before = snapshot(folder_);
      const std::map<std::string, std::string> outsideBefore = snapshot(outside_);
      const std::size_t traced = tracedLines(logs_, sideFile);
      EXPECT_EQ(walk("produtos", "prodcod", flags), codes("T", 20));
      std::map<std::string, std::string> after = snapshot(folder_);
      if ((flags & 0x02) != 0) {
        EXPECT_EQ(after.count(sideFile), 0u);
        before.erase(sideFile);
      }
      EXPECT_EQ(after, before);
      EXPECT_EQ(snapshot(outside_), outsideBefore);
      EXPECT_EQ(tracedLines(logs_, sideFile), traced + 1);
      EXPECT_EQ(walk("outra", "outcod"), codes("O", 5));
    }
  }

  TempFolder outside_;
  const TempFolder& logs_ = traceLogs();
};

TEST_F(SideFilesTest, ACopyListNamingAnythingButTheTablesOwnFilesIsIgnored) {
  const std::string here = folder_.windows();
  const std::string there = outside_.windows();
  // Temporary copies such as a copy leaves, to tempt every line.
  folder_.write("produtos.dat.$$$", folder_.read("outra.dat"));
  folder_.write("prodcod.idx.$$$", folder_.read("outcod.idx"));
  folder_.write("outra.dat.$$$", folder_.read("produtos.dat"));
  folder_.makeFolder("sub");
  folder_.write("sub/produtos.dat.$$$", folder_.read("outra.dat"));
  const std::string own = here + "produtos.dat.$$$|" + here + "produtos.dat\r\n";
  const std::vector<std::string> lists = {
      // The table moved out of its folder.
      here + "produtos.dat.$$$|" + there + "produtos.dat\r\n",
      here + "produtos.dat|" + there + "produtos.dat\r\n",
      // Another table's file put in place of this one's.
      here + "outra.dat|" + here + "produtos.dat\r\n",
      here + "prodcod.idx.$$$|" + here + "produtos.dat\r\n",
      // Another table replaced.
      here + "outra.dat.$$$|" + here + "outra.dat\r\n",
      own + here + "outra.dat.$$$|" + here + "outra.dat\r\n",
      // The index first, the table after it.
      here + "prodcod.idx.$$$|" + here + "prodcod.idx\r\n" + own,
      // A line twice.
      own + own,
      own + here + "prodcod.idx.$$$|" + here + "prodcod.idx\r\n" + here + "PRODCOD.IDX.$$$|" +
          here + "PRODCOD.IDX\r\n",
      // Folders below, above and relative.
      here + "sub\\produtos.dat.$$$|" + here + "sub\\produtos.dat\r\n",
      here + "sub\\..\\..\\produtos.dat.$$$|" + here + "sub\\..\\..\\produtos.dat\r\n",
      "produtos.dat.$$$|produtos.dat\r\n",
      // The library's other side files.
      own + here + "produtos.ixm.$$$|" + here + "produtos.ixm\r\n",
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    expectIgnored("produtos.cpl", list);
  }
}

// A copy cut between its replacements leaves a list that names the folder
// it was written for by its full path. That folder restored elsewhere,
// list and all: opening the restored table does not touch the first
// folder, and the restored table opens as it is.
TEST_F(SideFilesTest, ACopyListOfAFolderRestoredElsewhereIsNotActedOn) {
  const TempFolder copy, restored;
  CONEXAO c = 0;
  ASSERT_EQ(DBASE_Conecta(&c, folder_.windows().c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(c, "produtos", 0x02), DB_OK);
  ASSERT_EQ(DBASE_AssociaIndiceId(c, "prodcod", 1, 0), DB_OK);
  ASSERT_EQ(DBASE_Copia(c, copy.windows().c_str(), nullptr, nullptr), DB_OK);
  ASSERT_EQ(DBASE_Insere(c, productRecord({"T20", 1, "1"}).data()), DB_OK);
  {
    kx::testing::FileFaults faults;
    faults.failRenames(1, 1);
    EXPECT_EQ(DBASE_Copia(c, copy.windows().c_str(), nullptr, nullptr), DB_ERRO_GRAVACAO);
  }
  DBASE_Desconecta(c);
  ASSERT_TRUE(copy.exists("produtos.cpl"));
  for (const auto& [name, bytes] : snapshot(copy)) restored.write(name, bytes);
  const std::map<std::string, std::string> copyBefore = snapshot(copy);
  std::map<std::string, std::string> restoredBefore = snapshot(restored);
  const std::size_t traced = tracedLines(logs_, "produtos.cpl");
  CONEXAO r = 0;
  ASSERT_EQ(DBASE_Conecta(&r, restored.windows().c_str()), DB_OK);
  EXPECT_EQ(DBASE_Abre(r, "produtos", 0x02), DB_OK);
  EXPECT_EQ(DBASE_NRegistros(r), 21);
  DBASE_Desconecta(r);
  EXPECT_EQ(snapshot(copy), copyBefore);
  restoredBefore.erase("produtos.cpl");
  EXPECT_EQ(snapshot(restored), restoredBefore);
  EXPECT_EQ(tracedLines(logs_, "produtos.cpl"), traced + 1);
  // In its own folder the list is still finished.
  ASSERT_EQ(DBASE_Conecta(&r, copy.windows().c_str()), DB_OK);
  EXPECT_EQ(DBASE_Abre(r, "produtos", 0x02), DB_OK);
  EXPECT_FALSE(copy.exists("produtos.cpl"));
  EXPECT_EQ(copy.read("prodcod.idx"), folder_.read("prodcod.idx"));
  DBASE_Desconecta(r);
}

// A crash marker names the file of its table first: a marker of another
// table (one copied over, one written before markers named their table)
// rebuilds none of that table's indexes from this one.
TEST_F(SideFilesTest, AMarkerOfAnotherTableIsIgnored) {
  for (const std::string& marker :
       {std::string("outra.dat\r\noutcod 1 0\r\n"), std::string("outcod 1 0\r\n"),
        std::string("PRODUTOS\r\nprodcod 1 0\r\n"), std::string("\r\noutcod 1 0\r\n"),
        std::string("produtos.dat\r\nprodcod x 0\r\n"), std::string("produtos.dat\r\n \r\n")}) {
    SCOPED_TRACE(marker);
    expectIgnored("produtos.ixm", marker);
  }
}

// A marker lists each attached index: one attached twice is rebuilt once,
// however often it is listed. One file on two fields, or more files than a
// table can have attached, is no marker of this table's.
TEST_F(SideFilesTest, AMarkerRebuildsEachIndexOnce) {
  const std::string index = folder_.read("prodcod.idx");
  auto writesToRebuild = [&](const std::string& marker) {
    folder_.write("prodcod.idx", "damaged");
    folder_.write("produtos.ixm", marker);
    kx::testing::FileFaults faults;
    EXPECT_EQ(walk("produtos", "prodcod"), codes("T", 20));
    EXPECT_FALSE(folder_.exists("produtos.ixm"));
    return faults.writes();
  };
  const int once = writesToRebuild("produtos.dat\r\nprodcod 1 0\r\n");
  EXPECT_GT(once, 0);
  std::string repeated = "produtos.dat\r\n";
  for (int i = 0; i < 4000; ++i) repeated += i % 2 == 0 ? "prodcod 1 0\r\n" : "PRODCOD.IDX 1 0\r\n";
  EXPECT_EQ(writesToRebuild(repeated), once);
  // Its last line cut short, as a writer stopped while adding it leaves it.
  EXPECT_EQ(writesToRebuild("produtos.dat\r\nprodcod 1 0\r\nprodnu"), once);
  EXPECT_EQ(folder_.read("prodcod.idx"), index);

  std::string eleven = "produtos.dat\r\n";
  for (int i = 0; i < 11; ++i) eleven += "i" + std::to_string(i) + " 1 0\r\n";
  for (const std::string& marker :
       {std::string("produtos.dat\r\nprodcod 1 0\r\nprodcod 3 0\r\n"),
        std::string("produtos.dat\r\nprodcod 1 0\r\nprodcod 1 65536\r\n"), eleven}) {
    SCOPED_TRACE(marker);
    expectIgnored("produtos.ixm", marker);
  }
}

}  // namespace
}  // namespace kx::kxdb::test
