// Damaged and hostile files: a table header that misstates its record, index
// entries that no longer match their records, and crash markers that name
// files other than the table's own indexes. Each answers an error (or is
// ignored) and never a wrong record, an endless walk or a file destroyed.
#include <gtest/gtest.h>

#include <filesystem>

#include "kx/kxaux/profile.h"
#include "kx/testing/log_reader.h"
#include "table_fixture.h"

namespace kx::kxdb::test {
namespace {

// The product table's index on CODIGO holds 22-byte entries (record number,
// child, 14-byte key) from offset 54 of a one-page file: the root page at
// 44, its entries 10 bytes in.
constexpr std::size_t kFirstEntry = 54;
constexpr std::size_t kCodeEntrySize = 22;

class DamagedFilesTest : public TableTest {
 protected:
  // Products A, B and C (records 0, 1, 2), all numbered "1", with a unique
  // index on CODIGO and one that allows equal keys on NUMERO; closed.
  void SetUp() override {
    TableTest::SetUp();
    createProducts();
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, DB_CRIA_INDICE), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_CRIA_INDICE | DB_DUPLICADAS), DB_OK);
    for (const char* code : {"A", "B", "C"}) ASSERT_EQ(insert({code, 1, "1"}), DB_OK);
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
  void open(std::int32_t order) {
    ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodcod", 1, 0), DB_OK);
    ASSERT_EQ(DBASE_AssociaIndiceId(db_, "prodnum", 3, DB_DUPLICADAS), DB_OK);
    ASSERT_EQ(DBASE_IndiceAtualId(db_, order), DB_OK);
  }
  // Changes bytes of a file in place.
  void patch(const char* name, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::string file = folder_.read(name);
    ASSERT_LE(at + bytes.size(), file.size());
    for (std::uint8_t b : bytes) file[at++] = static_cast<char>(b);
    folder_.write(name, file);
  }
  // Walks with `step` from `first` for at most `limit` answers: the codes of
  // the records read, up to the first answer that is not 0.
  struct Walk {
    std::vector<std::string> codes;
    int end = DB_OK;  // stays 0 when the walk did not end
  };
  // The exports' own type, calling convention included.
  using Navigation = decltype(&DBASE_Primeiro);
  Walk walk(Navigation first, Navigation step, int limit = 20, bool lookUpBetween = false) {
    Walk w;
    std::vector<std::uint8_t> record(25);
    int result = first(db_, record.data());
    for (int n = 0; n < limit && result == DB_OK; ++n) {
      w.codes.push_back(codeOf(record));
      // A lookup between the steps moves the index cursor away.
      if (lookUpBetween) DBASE_Existe(db_, "1");
      result = step(db_, record.data());
    }
    w.end = result;
    return w;
  }
};

// The record length must be the sum of the field widths (25 here): a longer
// one would have every read copy past the buffer callers size from the
// structure, a shorter one key builds run past the record.
TEST_F(DamagedFilesTest, AHeaderWhoseRecordLengthIsNotItsFieldsIsRefused) {
  const std::string good = folder_.read("produtos.dat");
  for (std::uint16_t length : {24, 26, 42, 0}) {
    std::string file = good;
    // The one-byte checksum stays right: it changes with the length's bytes.
    file[40] = static_cast<char>(file[40] ^ file[42] ^ file[43] ^ (length & 0xFF) ^ (length >> 8));
    file[42] = static_cast<char>(length & 0xFF);
    file[43] = static_cast<char>(length >> 8);
    folder_.write("produtos.dat", file);
    EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_CABECALHO_INVALIDO) << length;
    EXPECT_EQ(DBASE_NRegistros(db_), 0) << length;
  }
  folder_.write("produtos.dat", good);
  ASSERT_EQ(DBASE_Abre(db_, "produtos", 0x02), DB_OK);
  // Reads copy exactly the record the structure describes.
  std::vector<std::uint8_t> structure(sizeof(ESTRUTURA) + 4 * 21);
  auto* s = reinterpret_cast<ESTRUTURA*>(structure.data());
  ASSERT_EQ(DBASE_LeEstrutura(db_, s, nullptr), DB_OK);
  std::size_t width = 0;
  for (std::size_t i = 0; i < s->nCampos; ++i) width += s->campos[i].tamanho;
  std::vector<std::uint8_t> record(width);
  ASSERT_EQ(width, 25u);
  EXPECT_EQ(DBASE_Ultimo(db_, record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "C");
}

// One key byte changed: the entry of B reads "Z". Stepping onto it reads
// record B, whose key is not the entry's: the walk ends there with -4 where
// it used to go back before the entry and meet it again, forever.
TEST_F(DamagedFilesTest, AWalkOverAChangedKeyEnds) {
  patch("prodcod.idx", kFirstEntry + kCodeEntrySize + 8, {'Z'});
  open(1);
  Walk forward = walk(DBASE_Primeiro, DBASE_Proximo);
  EXPECT_EQ(forward.codes, std::vector<std::string>{"A"});
  EXPECT_EQ(forward.end, DB_CABECALHO_INVALIDO);
  Walk backward = walk(DBASE_Ultimo, DBASE_Anterior);
  EXPECT_EQ(backward.codes, std::vector<std::string>{"C"});
  EXPECT_EQ(backward.end, DB_CABECALHO_INVALIDO);
}

// An entry of the index with equal keys made to name record 0 again: its
// key is record 0's, so reading it cannot tell. A caller that looks a key up
// between its steps had the walk go back to the first entry of the run each
// time and answer A, B, A, B, ... without end; now it stops within the
// table's count.
TEST_F(DamagedFilesTest, AWalkThatMeetsEntriesAgainEnds) {
  // NUMERO's keys are 6 bytes: 14-byte entries, the third at 54 + 28.
  patch("prodnum.idx", kFirstEntry + 2 * 14, {0, 0, 0, 0});
  open(3);
  Walk w = walk(DBASE_Primeiro, DBASE_Proximo, 20, true);
  EXPECT_LE(w.codes.size(), 4u);
  EXPECT_EQ(w.end, DB_CABECALHO_INVALIDO);
  // Without the lookups the walk reaches the end once.
  Walk plain = walk(DBASE_Primeiro, DBASE_Proximo);
  EXPECT_EQ(plain.end, DB_NAO_ENCONTRADO);
  EXPECT_LE(plain.codes.size(), 3u);
}

// The bound on a walk is the table's count in one direction: sound indexes
// walked with lookups between the steps, or back and forth past that count,
// answer as always.
TEST_F(DamagedFilesTest, SoundWalksAreNotCutShort) {
  open(3);
  Walk w = walk(DBASE_Primeiro, DBASE_Proximo, 20, true);
  EXPECT_EQ(w.codes.size(), 3u);
  EXPECT_EQ(w.end, DB_NAO_ENCONTRADO);
  std::vector<std::uint8_t> record(25);
  ASSERT_EQ(DBASE_IndiceAtualId(db_, 1), DB_OK);
  ASSERT_EQ(DBASE_Primeiro(db_, record.data()), DB_OK);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(DBASE_Proximo(db_, record.data()), DB_OK) << i;
    EXPECT_EQ(codeOf(record), "B");
    ASSERT_EQ(DBASE_Anterior(db_, record.data()), DB_OK) << i;
    EXPECT_EQ(codeOf(record), "A");
  }
}

// The entry of B made to name record 2 (C): a lookup of B used to answer 0
// with product C.
TEST_F(DamagedFilesTest, AnEntryNamingAnotherRecordIsAnErrorNotThatRecord) {
  patch("prodcod.idx", kFirstEntry + kCodeEntrySize, {2, 0, 0, 0});
  open(1);
  std::vector<std::uint8_t> record = productRecord({"untouched", 0, ""});
  const std::vector<std::uint8_t> before = record;
  EXPECT_EQ(DBASE_Le(db_, "B", record.data()), DB_CABECALHO_INVALIDO);
  EXPECT_EQ(DBASE_Localiza(db_, "B", record.data()), DB_CABECALHO_INVALIDO);
  EXPECT_EQ(record, before);
  // The entries that still match answer as before.
  ASSERT_EQ(DBASE_Le(db_, "C", record.data()), DB_OK);
  EXPECT_EQ(codeOf(record), "C");
  // A saved position on the damaged entry does not restore another record.
  POSICAO position{};
  position.registro = 2;
  std::memcpy(position.chave, "B", 2);
  EXPECT_EQ(DBASE_Posiciona(db_, &position, record.data()), DB_CABECALHO_INVALIDO);
  EXPECT_EQ(codeOf(record), "C");
}

// The library's lines in the trace logs that kxaux32 wrote, all days.
std::vector<std::string> traceLines(const kx::testing::TempFolder& logs) {
  std::vector<std::string> lines;
  if (!logs.exists("logerros")) return lines;
  for (const std::string& name : logs.names("logerros")) {
    if (name.rfind("trace.", 0) != 0) continue;
    auto log = kx::testing::readLog(logs.windowsPath("logerros\\" + name));
    EXPECT_TRUE(log.ok()) << log.error;
    for (const std::string& line : log.lines) {
      if (line.find("[kxdb32]") != std::string::npos) lines.push_back(line);
    }
  }
  return lines;
}

// A marker left by a killed writer names the indexes to rebuild. Names that
// are not this table's own index files in its folder are not rebuilt over:
// the marker is dropped, a trace line says so, and the table opens as it is.
TEST_F(DamagedFilesTest, AMarkerNamingOtherFilesIsIgnored) {
  const kx::testing::TempFolder& logs = traceLogs();
  folder_.makeFolder("sub");
  const std::string table = folder_.read("produtos.dat");
  const std::string index = folder_.read("prodcod.idx");
  const auto outside = std::filesystem::path(folder_.native()).parent_path();
  for (const char* name :
       {"produtos.dat", "PRODUTOS.DAT", "..\\OUTSIDE", "sub\\x", "C:x", "x.idx.dat", ".idx"}) {
    SCOPED_TRACE(name);
    const std::size_t tracedBefore = traceLines(logs).size();
    folder_.write("produtos.ixm", "produtos.dat\r\n" + std::string(name) + " 1 0\r\n");
    open(1);
    EXPECT_FALSE(folder_.exists("produtos.ixm"));
    std::vector<std::uint8_t> record(25);
    EXPECT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK);
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
    EXPECT_EQ(folder_.read("produtos.dat"), table);
    EXPECT_EQ(folder_.read("prodcod.idx"), index);
    EXPECT_FALSE(std::filesystem::exists(outside / "OUTSIDE.idx"));
    EXPECT_EQ(folder_.names("sub"), std::vector<std::string>{});
    const std::vector<std::string> traced = traceLines(logs);
    ASSERT_EQ(traced.size(), tracedBefore + 1) << ::testing::PrintToString(traced);
    EXPECT_NE(traced.back().find("produtos.ixm"), std::string::npos) << traced.back();
  }
  EXPECT_EQ(folder_.names(),
            (std::vector<std::string>{"prodcod.idx", "prodnum.idx", "produtos.dat", "sub"}));
  // The table's own index, also with its extension, is still rebuilt.
  for (const char* name : {"prodcod", "prodcod.idx"}) {
    folder_.write("prodcod.idx", "damaged");
    folder_.write("produtos.ixm", "produtos.dat\r\n" + std::string(name) + " 1 0\r\n");
    open(1);
    EXPECT_FALSE(folder_.exists("produtos.ixm"));
    std::vector<std::uint8_t> record(25);
    EXPECT_EQ(DBASE_Le(db_, "B", record.data()), DB_OK) << name;
    ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  }
}

}  // namespace
}  // namespace kx::kxdb::test
