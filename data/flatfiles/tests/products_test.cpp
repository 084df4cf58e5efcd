// Products through DriverProc: reads by code, bar code, description and list,
// special prices and promotions.
#include <cstring>

#include "flatfiles_fixture.h"

namespace kx::data {
namespace {

class ProductTest : public FlatFilesTest {
 protected:
  ProductTest() {
    writeProducts({{123, "7891000100103", "ARROZ TIPO 1", 1990, 500, 2100},
                   {456, "7891000200200", "FEIJAO PRETO", 899},
                   {789, "", "BANANA PRATA", 450}},
                  work);
  }
  REGPLU read(void* object, std::int32_t index, std::int32_t position, const std::string& key,
              std::int32_t expect = 0) {
    Guarded record("REGPLU", sizeof(REGPLU));
    EXPECT_EQ(host->read(object, index, position, key, &record), expect) << key;
    return record.as<REGPLU>();
  }
};

TEST_F(ProductTest, ReadByCodeExportsTheWholeLine) {
  void* plu = openObject(1);
  const REGPLU p = read(plu, 0, POS_CHAVE, "123");
  EXPECT_STREQ(p.CODIGO, "123");
  EXPECT_STREQ(p.EAN, "7891000100103");
  EXPECT_STREQ(p.DESCR, "ARROZ TIPO 1");
  EXPECT_DOUBLE_EQ(+p.PRECO, 19.90);
  EXPECT_DOUBLE_EQ(+p.PRECO2, 21.00);
  EXPECT_DOUBLE_EQ(+p.DESCONTO, 5.00);
  EXPECT_EQ(+p.DEPTO, 7);
  EXPECT_STREQ(p.UNIDADE, "KG");
  EXPECT_EQ(+p.SITTRIB, 'T');
  EXPECT_EQ(+p.USAPESO, 1);
  EXPECT_EQ(+p.PEDEVEND, 0);
  EXPECT_EQ(+p.TEMDESC, 1);
  EXPECT_EQ(+p.PEDEPRECO, 0);
  EXPECT_DOUBLE_EQ(+p.VALOR1, 1.234);
  EXPECT_STREQ(p.LABO, "LAB");
  EXPECT_STREQ(p.TEXTO, "TEXTO");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(+p.PRECOS[i], 0.0);  // no plu03.txt
  EXPECT_EQ(host->errorText(), "Sem Informação Complementar");
}

// The product record as a front-end built elsewhere reads it: at its byte
// offsets.
TEST_F(ProductTest, TheProductRecordAtItsByteOffsets) {
  void* plu = openObject(1);
  Guarded record("REGPLU", 368);
  ASSERT_EQ(host->read(plu, 0, POS_CHAVE, "123", &record), 0);
  const auto* p = static_cast<const std::uint8_t*>(record.data());
  const auto text = [p](std::size_t at) {
    return std::string(reinterpret_cast<const char*>(p + at));
  };
  const auto f64 = [p](std::size_t at) {
    double d = 0;
    std::memcpy(&d, p + at, sizeof d);
    return d;
  };
  EXPECT_EQ(text(0), "123");
  EXPECT_EQ(text(8), "7891000100103");
  EXPECT_EQ(text(22), "ARROZ TIPO 1");
  EXPECT_DOUBLE_EQ(f64(63), 19.90);
  EXPECT_DOUBLE_EQ(f64(71), 21.00);
  EXPECT_DOUBLE_EQ(f64(79), 5.00);
  EXPECT_EQ(p[87] | p[88] << 8, 7);
  EXPECT_EQ(text(91), "KG");
  EXPECT_EQ(p[94], 'T');
  EXPECT_EQ(p[111], 1);
  EXPECT_EQ(p[113], 1);
  EXPECT_DOUBLE_EQ(f64(115), 1.234);
}

TEST_F(ProductTest, ReadByBarCode) {
  void* plu = openObject(1);
  EXPECT_STREQ(read(plu, 1, POS_CHAVE, "7891000200200").CODIGO, "456");
}

// A bar code that is not there must not answer with the product read before.
TEST_F(ProductTest, MissingBarCodeIsNotFoundAndWritesNothing) {
  void* plu = openObject(1);
  read(plu, 1, POS_CHAVE, "7891000100103");
  Guarded record("REGPLU", sizeof(REGPLU), 0x5A);
  EXPECT_EQ(host->read(plu, 1, POS_CHAVE, "7891000999999", &record), DADOS_NAO_ENCONTRADO);
  EXPECT_TRUE(record.untouched(0x5A));
  EXPECT_EQ(host->read(plu, 0, POS_CHAVE, "999", &record), DADOS_NAO_ENCONTRADO);
  EXPECT_TRUE(record.untouched(0x5A));
}

TEST_F(ProductTest, CodeReadsGoThroughTheBarCodeIndexWhenSoSet) {
  settings("SemCodigoInterno=1\r\n");
  void* plu = openObject(1);
  EXPECT_STREQ(read(plu, 0, POS_CHAVE, "7891000100103").CODIGO, "123");
  read(plu, 0, POS_CHAVE, "123", DADOS_NAO_ENCONTRADO);
}

// Through the bar-code index, the nearest product is that of the next bar
// code, and past the last one there is none: never the product read before.
TEST_F(ProductTest, NearestBarCodeThroughTheCodeIndex) {
  settings("SemCodigoInterno=1\r\n");
  void* plu = openObject(1);
  EXPECT_STREQ(read(plu, 0, POS_CHAVE, "7891000100103").CODIGO, "123");
  Guarded record("REGPLU", sizeof(REGPLU), 0x5A);
  ASSERT_EQ(host->locate(plu, 0, "7891000150000", &record), 0);
  EXPECT_STREQ(record.as<REGPLU>().CODIGO, "456");
  EXPECT_STREQ(read(plu, 0, POS_CHAVE, "7891000100103").CODIGO, "123");
  record.fill(0x5A);
  EXPECT_EQ(host->locate(plu, 0, "7891000999999", &record), DADOS_NAO_ENCONTRADO);
  EXPECT_TRUE(record.untouched(0x5A));
}

TEST_F(ProductTest, WalkByDescriptionJoinsEachBaseLine) {
  void* plu = openObject(1);
  EXPECT_STREQ(read(plu, 2, POS_PRIMEIRO, "").DESCR, "ARROZ TIPO 1");
  EXPECT_STREQ(read(plu, 2, 1, "").DESCR, "BANANA PRATA");
  EXPECT_STREQ(read(plu, 2, 1, "").DESCR, "FEIJAO PRETO");
  read(plu, 2, 1, "", DADOS_NAO_ENCONTRADO);
  EXPECT_STREQ(read(plu, 3, POS_ULTIMO, "").CODIGO, "456");
  Guarded record("REGPLU", sizeof(REGPLU));
  EXPECT_EQ(host->locate(plu, 2, "BAN", &record), 0);
  EXPECT_STREQ(record.as<REGPLU>().CODIGO, "789");
  read(plu, 4, POS_PRIMEIRO, "", DADOS_NAO_ENCONTRADO);  // no such index
}

TEST_F(ProductTest, DescriptionLineWithoutBaseProductIsNotFound) {
  std::vector<std::string> lines = {
      Line(47).put(0, testing::padded("AAA SEM BASE", 40)).number(40, 7, 999)};
  work.write("plu02.txt", TableText("PLU2", 40, lines).text());
  void* plu = openObject(1);
  read(plu, 2, POS_PRIMEIRO, "", DADOS_NAO_ENCONTRADO);
}

TEST_F(ProductTest, NullRecordReadsWithoutExport) {
  void* plu = openObject(1);
  EXPECT_EQ(host->read(plu, 0, POS_CHAVE, "123", nullptr), 0);
}

TEST_F(ProductTest, SpecialPricesAndPromotionTogether) {
  writeSpecialPrices({{123, 1800, 1700, 1600, 1500, 1400}}, work);
  writePromotions({{123, 1500, "20261210", "20261220"}}, work);
  void* plu = openObject(1);
  const REGPLU p = read(plu, 0, POS_CHAVE, "123");
  EXPECT_DOUBLE_EQ(+p.PRECOS[0], 18.00);
  EXPECT_DOUBLE_EQ(+p.PRECOS[4], 14.00);
  EXPECT_EQ(+p.PRECOS[5], 0.0);
  EXPECT_DOUBLE_EQ(+p.PRECO, 15.00);
  EXPECT_DOUBLE_EQ(+p.PRECO2, 19.90);
  EXPECT_EQ(+p.DESCONTO, 0.0);
  // A product without a special-price line keeps its levels at zero.
  EXPECT_EQ(+read(plu, 0, POS_CHAVE, "456").PRECOS[0], 0.0);
}

struct PromotionCase {
  const char* name;
  long price;
  const char* first;
  const char* last;
  bool applied;
};

class Promotions : public ProductTest, public ::testing::WithParamInterface<PromotionCase> {};

TEST_P(Promotions, AppliedOnlyInsideItsRule) {
  const PromotionCase& c = GetParam();
  writePromotions({{123, c.price, c.first, c.last}}, work);
  void* plu = openObject(1);
  const REGPLU p = read(plu, 0, POS_CHAVE, "123");
  EXPECT_DOUBLE_EQ(+p.PRECO, c.applied ? c.price / 100.0 : 19.90);
  EXPECT_DOUBLE_EQ(+p.PRECO2, c.applied ? 19.90 : 21.00);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Promotions,
    ::testing::Values(PromotionCase{"OneCent", 1, "20261201", "20261231", false},
                      PromotionCase{"TwoCents", 2, "20261201", "20261231", true},
                      PromotionCase{"EqualToPrice", 1990, "20261201", "20261231", false},
                      PromotionCase{"TodayOnly", 1500, "20261217", "20261217", true},
                      PromotionCase{"StartsTomorrow", 1500, "20261218", "20261231", false},
                      PromotionCase{"EndedYesterday", 1500, "20261201", "20261216", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An object kept open over midnight judges promotions by the new day.
TEST_F(ProductTest, PromotionsFollowTheDateOfEachLookup) {
  writePromotions({{123, 1500, "20261218", "20261218"}, {456, 500, "20261217", "20261217"}}, work);
  void* plu = openObject(1);
  EXPECT_DOUBLE_EQ(+read(plu, 0, POS_CHAVE, "123").PRECO, 19.90);
  EXPECT_DOUBLE_EQ(+read(plu, 0, POS_CHAVE, "456").PRECO, 5.00);
  clock.advance(14u * 60 * 60 * 1000);  // 00:00 on the 18th
  EXPECT_DOUBLE_EQ(+read(plu, 0, POS_CHAVE, "123").PRECO, 15.00);
  EXPECT_DOUBLE_EQ(+read(plu, 0, POS_CHAVE, "456").PRECO, 8.99);
}

TEST_F(ProductTest, MissingBaseFileRefusesTheOpen) {
  std::remove(work.nativePath("plubase.txt").c_str());
  ASSERT_FALSE(work.exists("plubase.txt"));
  void* plu = openObject(1, DADOS_ERRO);
  read(plu, 0, POS_CHAVE, "123", DADOS_NAO_ENCONTRADO);
}

TEST_F(ProductTest, EmptyBaseFileRefusesTheOpen) {
  work.write("plubase.txt", "");
  void* plu = openObject(1, DADOS_ERRO);
  read(plu, 0, POS_CHAVE, "123", DADOS_NAO_ENCONTRADO);
}

TEST_F(ProductTest, MissingIndexFileAnswersNotFound) {
  std::remove(work.nativePath("plu01.txt").c_str());
  void* plu = openObject(1);
  read(plu, 1, POS_CHAVE, "7891000100103", DADOS_NAO_ENCONTRADO);
  EXPECT_EQ(host->errorText(), "Erro 12");
  read(plu, 0, POS_CHAVE, "123");
}

}  // namespace
}  // namespace kx::data
