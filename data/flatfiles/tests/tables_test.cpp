// flatfiles' other tables through DriverProc: customers, salespeople, price
// tables, cancellation reasons, conccel and wholesale prices.
#include "../src/flatfiles_records.h"
#include "flatfiles_fixture.h"

namespace kx::data {
namespace {

class TablesTest : public FlatFilesTest {
 protected:
  template <typename Record>
  Record read(void* object, std::int32_t index, const std::string& key, const char* name,
              std::int32_t expect = 0) {
    Guarded record(name, sizeof(Record));
    EXPECT_EQ(host->read(object, index, POS_CHAVE, key, &record), expect) << key;
    return record.as<Record>();
  }
};

TEST_F(TablesTest, CustomersByCodeAndByName) {
  work.write("cclib.txt",
             TableText("CLIB", 16,
                       {Line(27).number(0, 16, 4711).put(16, "1").number(17, 10, 150000),
                        Line(27).number(0, 16, 4800).put(16, "0").number(17, 10, 0)})
                 .text());
  work.write("cclin.txt",
             TableText("CLIN", 35,
                       {Line(45).put(0, testing::padded("ANA LIMA", 35)).number(35, 8, 4800),
                        Line(45).put(0, testing::padded("BRUNO REIS", 35)).number(35, 8, 4711)})
                 .text());
  void* customers = openObject(4);
  REGCLI c = read<REGCLI>(customers, 0, "4711", "REGCLI");
  EXPECT_STREQ(c.Codigo, "4711");
  EXPECT_EQ(+c.Status, 1);
  EXPECT_DOUBLE_EQ(+c.Limite, 1500.00);
  EXPECT_STREQ(c.Nome, "");
  c = read<REGCLI>(customers, 1, testing::padded("BRUNO REIS", 35), "REGCLI");
  EXPECT_STREQ(c.Nome, "BRUNO REIS");
  EXPECT_STREQ(c.Codigo, "4711");
  EXPECT_EQ(+c.Status, 0);
  EXPECT_EQ(+c.Limite, 0.0);
  read<REGCLI>(customers, 1, "BRUNO", "REGCLI", DADOS_NAO_ENCONTRADO);
  Guarded record("REGCLI", sizeof(REGCLI));
  ASSERT_EQ(host->locate(customers, 1, "b", &record), 0);
  EXPECT_STREQ(record.as<REGCLI>().Nome, "BRUNO REIS");
  read<REGCLI>(customers, 2, "4711", "REGCLI", DADOS_NAO_ENCONTRADO);
}

TEST_F(TablesTest, Salespeople) {
  work.write("cvendb.txt",
             TableText("VEND", 8, {Line(48).number(0, 8, 31).put(8, "CARLA")}).text());
  void* sellers = openObject(3);
  const REGVEND v = read<REGVEND>(sellers, 0, "31", "REGVEND");
  EXPECT_STREQ(v.Codigo, "31");
  EXPECT_STREQ(v.Nome, "CARLA");
}

TEST_F(TablesTest, PriceTablesTellWhichPercentagesArePresent) {
  settings("UsarTPA=1\r\n");
  work.write(
      "ctpaid.txt",
      TableText("TPAI", 4,
                {Line(57).number(0, 4, 3).put(4, "TABELA").put(44, "999905009999").put(56, "1")})
          .text());
  work.write(
      "ctpaprc.txt",
      TableText("TPAP", 11, {Line(21).number(0, 4, 3).number(4, 7, 123).number(11, 10, 1250)})
          .text());
  void* ids = openObject(5);
  const REGTPAID t = read<REGTPAID>(ids, 0, "3", "REGTPAID");
  EXPECT_EQ(+t.Id, 3);
  EXPECT_STREQ(t.Nome, "TABELA");
  EXPECT_EQ(+t.Flags, 2 | 8);
  EXPECT_DOUBLE_EQ(+t.Percentual[1], 5.00);
  EXPECT_EQ(+t.Percentual[0], 0.0);
  void* prices = openObject(6);
  const REGTPAPRECO p = read<REGTPAPRECO>(prices, 0, "00030000123", "REGTPAPRECO");
  EXPECT_EQ(+p.Id, 3);
  EXPECT_STREQ(p.Codigo, "123");
  EXPECT_DOUBLE_EQ(+p.Preco, 12.50);
}

// The cancellation-reason record ends with its second flag at byte 41; the
// guard right after it catches any write beyond.
TEST_F(TablesTest, CancellationReasonsFitTheirRecord) {
  work.write("MOTCAN.TXT", TableText("MOTC", 3,
                                     {Line(35).number(0, 3, 5).put(3, "DESISTENCIA").put(33, "1X"),
                                      Line(35).number(0, 3, 6).put(3, "ERRO").put(33, "01")})
                               .text());
  void* reasons = openObject(9);
  REGMOTCAN m = read<REGMOTCAN>(reasons, 0, "5", "REGMOTCAN");
  EXPECT_EQ(+m.Codigo, 5);
  EXPECT_STREQ(m.Texto, "DESISTENCIA");
  EXPECT_EQ(+m.Flag1, 1);
  EXPECT_EQ(+m.Flag2, 0);
  m = read<REGMOTCAN>(reasons, 0, "6", "REGMOTCAN");
  EXPECT_EQ(+m.Flag1, 0);
  EXPECT_EQ(+m.Flag2, 1);
}

TEST_F(TablesTest, ConccelAndWholesalePrices) {
  work.write(
      "conccel.txt",
      TableText("CCEL", 7,
                {Line(31).number(0, 7, 21).put(7, "OPERADORA").number(22, 7, 99).put(29, "SP")})
          .text());
  work.write("cataca.txt",
             TableText("ATAC", 13,
                       {Line(32).put(0, "7891000100103").number(13, 7, 12).number(20, 12, 1799)})
                 .text());
  const REGCONCCEL c = read<REGCONCCEL>(openObject(7), 0, "21", "REGCONCCEL");
  EXPECT_EQ(+c.Numero1, 21);
  EXPECT_EQ(+c.Numero2, 99);
  EXPECT_STREQ(c.Texto1, "OPERADORA");
  EXPECT_STREQ(c.Texto2, "SP");
  const REGATACAREJO a = read<REGATACAREJO>(openObject(10), 0, "7891000100103", "REGATACAREJO");
  EXPECT_STREQ(a.Codigo, "7891000100103");
  EXPECT_EQ(+a.Quantidade, 12);
  EXPECT_DOUBLE_EQ(+a.Preco, 17.99);
}

}  // namespace
}  // namespace kx::data
