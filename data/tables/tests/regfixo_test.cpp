#include "kx/data/regfixo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/data/testing/table_text.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace kx::data {
namespace {

using testing::Line;
using testing::TableText;
using testing::zeros;

std::vector<std::string> traced;

void keepTrace(const char*, const char* text) { traced.emplace_back(text); }

// Records of `count` lines "<7-digit key><name>" with keys 10, 20, 30...
std::vector<std::string> numbered(int count, int length = 20) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    lines.push_back(Line(length).number(0, 7, i * 10).put(7, "NOME" + std::to_string(i)));
  }
  return lines;
}

class TableTest : public ::testing::Test {
 protected:
  TableTest() {
    traced.clear();
    env.traceTag = "flatfiles";
    env.trace = keepTrace;
  }
  std::string folder() const { return work.windows(); }
  void write(const TableText& table, const char* name = "tabela.txt") const {
    work.write(name, table.text());
  }
  REGFIXO& table(TableLayout layout = {"TEST", "tabela.txt", 20}) {
    table_ = std::make_unique<REGFIXO>(env, layout);
    return *table_;
  }
  std::string current() const { return std::string(table_->record()); }

  kx::testing::VirtualClock clock;
  kx::testing::TempFolder work;
  TableEnv env;
  std::unique_ptr<REGFIXO> table_;
};

struct OpenCase {
  const char* name;
  TableText file;
  bool opens;
  int error;
  int records;
};

class OpenShapes : public TableTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenShapes, OpensOrFailsWithItsErrorNumber) {
  write(GetParam().file);
  REGFIXO& t = table();
  EXPECT_EQ(t.Abre(folder().c_str(), "", RFOPEN_READ), GetParam().opens);
  EXPECT_EQ(env.lastError, GetParam().error);
  EXPECT_EQ(t.isOpen(), GetParam().opens);
  if (GetParam().opens) {
    EXPECT_EQ(t.NRegs(), GetParam().records);
  }
}

TableText withCount(std::vector<std::string> records, long count, const char* tag = "TEST") {
  return TableText(tag, 7, std::move(records)).withCount(count);
}

TableText withTail(TableText t, std::string tail) {
  t.headerTail = std::move(tail);
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OpenShapes,
    ::testing::Values(
        OpenCase{"HeaderOnlyCountOneIsEmpty", withCount({}, 1), true, 0, 0},
        OpenCase{"HeaderOnlyCountTwoFailsWithoutNumber", withCount({}, 2), false, 0, 0},
        OpenCase{"OneMoreThanCounted", withCount(numbered(101), 100), true, 0, 101},
        OpenCase{"OneLessThanCounted", withCount(numbered(99), 100), true, 0, 99},
        OpenCase{"TwoLessThanCounted", withCount(numbered(98), 100), false, 11, 0},
        OpenCase{"TagDiffersInCase", TableText("test", 7, numbered(3)), false, 10, 0},
        OpenCase{"KeyLengthZero", TableText("TEST", 0, numbered(3)), false, 10, 0},
        OpenCase{"KeyLength256", TableText("TEST", 256, numbered(3)), false, 10, 0},
        OpenCase{"CountZero", withCount(numbered(3), 0), false, 10, 0},
        OpenCase{"LineFeedsOnly", TableText("TEST", 7, numbered(5)).withLineEnd("\n"), true, 0, 5},
        OpenCase{"CarriageReturnsOnly", TableText("TEST", 7, numbered(5)).withLineEnd("\r"), true,
                 0, 5},
        OpenCase{"LongHeaderLine", withTail(TableText("TEST", 7, numbered(4)), "  extra  "), true,
                 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableTest, ShortHeaderIsBadFormat) {
  work.write("tabela.txt", "TEST000700000001\r\n");
  EXPECT_FALSE(table().Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_EQ(env.lastError, kTableBadFormat);
}

TEST_F(TableTest, MissingFileFailsWithoutErrorNumber) {
  env.lastError = 99;
  EXPECT_FALSE(table().Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_EQ(env.lastError, 0);
}

TEST_F(TableTest, TruncatedFileTracesCountsAndHeaderOnly) {
  write(withCount(numbered(98), 100));
  EXPECT_FALSE(table().Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced[0],
            "Arquivo Truncado: NRegs = 98, nRegsHeader = 100, TamRegistro = 22, TamHeader = 32");
  EXPECT_EQ(traced[1].rfind("Novo LSEEK com Retorno = ", 0), 0u);
  EXPECT_NE(traced[1].find("(dir=" + folder() + ")"), std::string::npos);
  EXPECT_EQ(traced[2], "Primeiro Registro = TEST00070000010020261217100000");
}

TEST_F(TableTest, NumericKeyIsZeroFilled) {
  write(TableText("TEST", 7, numbered(50)));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Le("120"));
  EXPECT_EQ(current(), "0000120NOME12       ");
  EXPECT_EQ(t.RegAtual(), 11);
  EXPECT_FALSE(t.Le("125"));
  EXPECT_FALSE(t.hasCurrent());
  EXPECT_EQ(env.lastError, 0);
}

TEST_F(TableTest, EveryKeyOfALargeTableIsFound) {
  write(TableText("TEST", 7, numbered(1000)));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(t.Le(std::to_string(i * 10).c_str())) << i;
    ASSERT_EQ(t.RegAtual(), i - 1);
    ASSERT_FALSE(t.Le(std::to_string(i * 10 + 5).c_str())) << i;
  }
}

TEST_F(TableTest, LeftJustifiedKeyNeedsTheWholeFieldToMatchButLocalizaFindsTheNearest) {
  std::vector<std::string> lines;
  for (const char* name : {"ARROZ", "BANANA", "FEIJAO"}) {
    lines.push_back(Line(47).put(0, name).number(40, 7, 1));
  }
  write(TableText("TEST", 40, lines));
  REGFIXO& t = table({"TEST", "tabela.txt", 47, true});
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_FALSE(t.Le("BANA"));
  ASSERT_TRUE(t.Localiza("bana"));
  EXPECT_EQ(std::string(t.record(), 6), "BANANA");
  ASSERT_TRUE(t.Le(testing::padded("banana", 40).c_str()));
  EXPECT_FALSE(t.Localiza("ZZZ"));
  EXPECT_FALSE(t.hasCurrent());
  EXPECT_EQ(env.lastError, 0);
}

TEST_F(TableTest, NavigationStaysInsideTheRecords) {
  write(TableText("TEST", 7, numbered(5)));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Ultimo());
  EXPECT_EQ(t.RegAtual(), 4);
  EXPECT_FALSE(t.Proximo(1));
  EXPECT_EQ(env.lastError, 0);
  ASSERT_TRUE(t.Primeiro());
  EXPECT_FALSE(t.Anterior(1));
  ASSERT_TRUE(t.Proximo(2));
  EXPECT_EQ(current().substr(0, 7), "0000030");
  EXPECT_FALSE(t.Proximo(3));  // only two follow
  t.Fecha();
  EXPECT_FALSE(t.Proximo(1));
  EXPECT_EQ(env.lastError, kTableNotOpen);
  EXPECT_FALSE(t.Busca("10"));
  EXPECT_EQ(env.lastError, kTableNotOpen);
}

TEST_F(TableTest, EmptyTableHasNoFirstRecord) {
  write(withCount({}, 1));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_FALSE(t.Primeiro());
  EXPECT_FALSE(t.Localiza("1"));
  EXPECT_EQ(env.lastError, kTableNotOpen);
}

TEST_F(TableTest, ShortRecordLeavesTheRestOfTheBufferZero) {
  write(TableText("TEST", 7, {"0000010ABC", "0000020DEF"}));
  REGFIXO& t = table({"TEST", "tabela.txt", 20});
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Le("20"));
  EXPECT_EQ(current(), "0000020DEF");
  for (int i = 10; i < 20; ++i) EXPECT_EQ(t.record()[i], '\0');
}

// A table written with LF line ends keeps the last character of each line.
TEST_F(TableTest, LineFeedTablesReadTheWholeLine) {
  TableText file{"TEST", 7, numbered(3)};
  file.lineEnd = "\n";
  write(file);
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Le("30"));
  EXPECT_EQ(std::string(t.record(), 20), std::string(Line(20).number(0, 7, 30).put(7, "NOME3")));
}

TEST_F(TableTest, RangesCoverTheKeyPrefixesBetweenTheBounds) {
  std::vector<std::string> lines;
  for (int key : {122, 123, 123, 124, 125, 125, 126})
    lines.push_back(Line(20).number(0, 7, key).put(7, "X"));
  write(TableText("TEST", 10, lines));
  REGFIXO& t = table({"TEST", "tabela.txt", 20, false, true});
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Faixa("0000123", "0000125"));
  EXPECT_EQ(t.NRegs(), 5);
  EXPECT_EQ(current().substr(0, 7), "0000123");
  ASSERT_TRUE(t.Ultimo());
  EXPECT_EQ(current().substr(0, 7), "0000125");
  ASSERT_TRUE(t.Faixa("0000999", "0001000"));
  EXPECT_EQ(t.NRegs(), 0);
  EXPECT_FALSE(t.Primeiro());
  ASSERT_TRUE(t.Faixa("x", nullptr));
  EXPECT_EQ(t.NRegs(), 7);
}

TEST_F(TableTest, RangesRefusedWhereNotAllowed) {
  write(TableText("TEST", 7, numbered(3)));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_FALSE(t.Faixa("0000010", "0000020"));
  EXPECT_EQ(env.lastError, kTableNoRanges);
}

TEST_F(TableTest, OpenKeepsTodaysDate) {
  write(TableText("TEST", 7, numbered(3)));
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_STREQ(t.openDateText(), "20261217");
  t.Fecha();
  EXPECT_STREQ(t.openDateText(), "");
}

// --- second folder: headers, refresh ---

class RefreshTest : public TableTest {
 protected:
  std::string second() const { return store.windows(); }
  kx::testing::TempFolder store;
};

TEST_F(RefreshTest, DataHoraReadsTheHeaderTexts) {
  TableText file{"TEST", 7, numbered(3)};
  file.date = "20261201";
  file.time = "0930  ";
  write(file);
  REGDATAARQUIVO out{};
  ASSERT_TRUE(table().DataHora(folder().c_str(), &out));
  EXPECT_STREQ(out.Data, "20261201");
  EXPECT_STREQ(out.Hora, "0930");
  EXPECT_FALSE(table().DataHora(second().c_str(), &out));
}

TEST_F(RefreshTest, DiferenteComparesHeaderDatesAndTimes) {
  TableText a{"TEST", 7, numbered(3)};
  TableText b = a;
  write(a);
  store.write("tabela.txt", b.text());
  REGFIXO& t = table();
  EXPECT_FALSE(t.Diferente(folder().c_str(), second().c_str()));
  b.time = "100001";
  store.write("tabela.txt", b.text());
  EXPECT_TRUE(t.Diferente(folder().c_str(), second().c_str()));
  EXPECT_TRUE(t.Diferente((folder() + "nada\\").c_str(), second().c_str()));
  EXPECT_FALSE(t.Diferente(folder().c_str(), (second() + "nada\\").c_str()));
}

TEST_F(RefreshTest, SameFolderInOtherCaseCopiesNothing) {
  write(TableText("TEST", 7, numbered(3)));
  std::string upper = folder();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(table().Atualiza(folder().c_str(), upper.c_str()));
}

TEST_F(RefreshTest, FreshCopyReplacesTheOpenTableAndReopensIt) {
  write(TableText("TEST", 7, numbered(3)));
  store.write("tabela.txt", TableText("TEST", 7, numbered(9)).text());
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.Atualiza(folder().c_str(), second().c_str()));
  EXPECT_TRUE(t.isOpen());
  EXPECT_EQ(t.NRegs(), 9);
  EXPECT_TRUE(t.Le("90"));
  EXPECT_EQ(work.read("tabela.txt"), store.read("tabela.txt"));
  EXPECT_FALSE(work.exists("tabela.txt.kxn"));
}

TEST_F(RefreshTest, UnreadableSecondHeaderLeavesTheWorkingCopy) {
  const std::string old = TableText("TEST", 7, numbered(3)).text();
  work.write("tabela.txt", old);
  store.write("tabela.txt", "TEST0007");
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_FALSE(t.Atualiza(folder().c_str(), second().c_str()));
  EXPECT_EQ(work.read("tabela.txt"), old);
  EXPECT_TRUE(t.Le("30"));
}

// A copy that is cut short, or is another table, must never replace a good
// working copy: the old table stays open and readable.
struct BadCopyCase {
  const char* name;
  std::string secondFile;
  int error;
};

class BadCopies : public RefreshTest, public ::testing::WithParamInterface<BadCopyCase> {};

TEST_P(BadCopies, LeaveTheOldTableInUse) {
  const std::string old = TableText("TEST", 7, numbered(3)).text();
  work.write("tabela.txt", old);
  store.write("tabela.txt", GetParam().secondFile);
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  EXPECT_FALSE(t.Atualiza(folder().c_str(), second().c_str()));
  EXPECT_EQ(env.lastError, GetParam().error);
  EXPECT_EQ(work.read("tabela.txt"), old);
  EXPECT_FALSE(work.exists("tabela.txt.kxn"));
  EXPECT_TRUE(t.isOpen());
  EXPECT_TRUE(t.Le("30"));
}

std::string cut(std::string text, std::size_t keep) { return text.substr(0, keep); }

INSTANTIATE_TEST_SUITE_P(
    Refresh, BadCopies,
    ::testing::Values(
        BadCopyCase{"CutShort", cut(TableText("TEST", 7, numbered(100)).text(), 32 + 22 * 40), 11},
        BadCopyCase{"LastLineCutShort",
                    cut(TableText("TEST", 7, numbered(3)).text(), 32 + 22 * 2 + 15), 11},
        BadCopyCase{"OtherTag", TableText("PLUB", 7, numbered(3)).text(), 10},
        BadCopyCase{"BadKeyLength", TableText("TEST", 0, numbered(3)).text(), 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefreshTest, HeaderDateIsForgottenOnRefreshAndReopen) {
  TableText file{"TEST", 7, numbered(3)};
  file.date = "20261216";
  write(file);
  REGFIXO& t = table();
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  REGDATAARQUIVO out{};
  ASSERT_TRUE(t.DataHora(folder().c_str(), &out));
  EXPECT_STREQ(out.Data, "20261216");

  file.date = "20261217";
  store.write("tabela.txt", file.text());
  ASSERT_TRUE(t.Atualiza(folder().c_str(), second().c_str()));
  ASSERT_TRUE(t.DataHora(folder().c_str(), &out));
  EXPECT_STREQ(out.Data, "20261217");

  file.date = "20261218";
  write(file);
  ASSERT_TRUE(t.Abre(folder().c_str(), "", RFOPEN_READ));
  ASSERT_TRUE(t.DataHora(folder().c_str(), &out));
  EXPECT_STREQ(out.Data, "20261218");
}

TEST_F(RefreshTest, ClosedTableIsRefreshedAndStaysClosed) {
  store.write("tabela.txt", TableText("TEST", 7, numbered(4)).text());
  REGFIXO& t = table();
  ASSERT_TRUE(t.Atualiza(folder().c_str(), second().c_str()));
  EXPECT_FALSE(t.isOpen());
  EXPECT_EQ(work.read("tabela.txt"), store.read("tabela.txt"));
}

}  // namespace
}  // namespace kx::data
