// dbfdata through DriverProc: products with their additional prices and
// extension, users, salespeople and the customer list, the refresh, and the
// answers of the frame's messages.
#include <cstdio>
#include <cstring>

#include "dbfdata_fixture.h"

namespace kx::data {
namespace {

// One product with everything and one with only the basic fields, so a test can see both a
// complete join and an empty one.
std::vector<DbfProduct> sampleProducts() {
  DbfProduct rice{"123", "0007891234567", "ARROZ TIPO 1", 21.9, 5, 1.5, 3, "KG", 'T', 1, 0, 1, 0,
                  1};
  rice.prices = {20.5, 19.75};
  rice.extended = true;
  // Nine characters for an eight-byte field of the exported record, to exercise the cut.
  rice.generic = "GEN12345X";
  rice.labo = "LABORATORIO A";
  rice.reserv = "4321";
  rice.inactive = 1;
  DbfProduct beans{"77", "789000000017", "FEIJAO", 8.49};
  return {rice, beans};
}

// Reads the full product first and the bare one second; in that order any value left over from the
// first would show up in the second.
TEST_F(DbfDataTest, AProductByCodeJoinsItsPricesAndExtension) {
  ASSERT_EQ(testing::writeDbfProducts(work.windows(), sampleProducts()), 0);
  void* plu = openObject(kProducts);
  const REGPLU p = read<REGPLU>(plu, 0, POS_CHAVE, "123");
  EXPECT_EQ(text(p.CODIGO, 8), "123");
  // Numeric text is stored without its leading zeros.
  EXPECT_EQ(text(p.EAN, 14), "7891234567");
  EXPECT_EQ(text(p.DESCR, 41), "ARROZ TIPO 1");
  EXPECT_EQ(text(p.UNIDADE, 3), "KG");
  EXPECT_DOUBLE_EQ(p.PRECO, 21.9);
  EXPECT_DOUBLE_EQ(p.PRECO2, 0);
  EXPECT_DOUBLE_EQ(p.DESCONTO, 5);
  EXPECT_DOUBLE_EQ(p.EMINIMO, 1.5);
  EXPECT_EQ(+p.DEPTO, 3);
  EXPECT_EQ(p.SITTRIB, 'T');
  EXPECT_EQ(p.USAPESO, 1);
  EXPECT_EQ(p.PEDEVEND, 0);
  EXPECT_EQ(p.TEMDESC, 1);
  EXPECT_EQ(p.DABAIXA, 1);
  EXPECT_DOUBLE_EQ(p.PRECOS[0], 20.5);
  EXPECT_DOUBLE_EQ(p.PRECOS[1], 19.75);
  EXPECT_DOUBLE_EQ(p.PRECOS[19], 0);
  EXPECT_EQ(p.INATIVO, 1);
  // Compared by length because the eight characters leave no room for a NUL.
  EXPECT_EQ(std::string(p.GENERIC, 8), "GEN12345");
  EXPECT_EQ(text(p.LABO, 21), "LABORATORIO A");
  // Stored as the text "4321" and exported as a number.
  EXPECT_EQ(+p.RESERV, 4321);
  // Without additional prices or extension: zeros, never the previous
  // product's.
  const REGPLU b = read<REGPLU>(plu, 0, POS_CHAVE, "77");
  EXPECT_EQ(text(b.DESCR, 41), "FEIJAO");
  EXPECT_DOUBLE_EQ(b.PRECOS[0], 0);
  EXPECT_EQ(b.INATIVO, 0);
  EXPECT_EQ(+b.RESERV, 0);
  EXPECT_EQ(text(b.LABO, 21), "");
}

// Covers the three indexes by their position in the product layout: 0 is code, 1 is EAN and 2 is
// description.
TEST_F(DbfDataTest, ProductsByEanWithoutLeadingZerosAndByDescription) {
  ASSERT_EQ(testing::writeDbfProducts(work.windows(), sampleProducts()), 0);
  void* plu = openObject(kProducts);
  EXPECT_EQ(text(read<REGPLU>(plu, 1, POS_CHAVE, "7891234567").CODIGO, 8), "123");
  EXPECT_EQ(text(read<REGPLU>(plu, 2, POS_CHAVE, "FEIJAO").CODIGO, 8), "77");
  // Walking in code order.
  EXPECT_EQ(text(read<REGPLU>(plu, 0, POS_PRIMEIRO, "").CODIGO, 8), "77");
  // Position 1 moves one record forward from the last one read. The second step below runs off the
  // end of the two products and must answer not found.
  EXPECT_EQ(text(read<REGPLU>(plu, 0, 1, "").CODIGO, 8), "123");
  read<REGPLU>(plu, 0, 1, "", DADOS_NAO_ENCONTRADO);
  read<REGPLU>(plu, 0, POS_CHAVE, "999", DADOS_NAO_ENCONTRADO);
  Guarded located("located", sizeof(REGPLU));
  // No description is just "B": locate stops at the first one not below it, and "ARROZ TIPO 1" <
  // "B" < "FEIJAO".
  ASSERT_EQ(host->locate(plu, 2, "B", &located), 0);
  EXPECT_EQ(text(located.as<REGPLU>().DESCR, 41), "FEIJAO");
}

// A failed index selection reads nothing: before the mend the read went on
// in the previous order and answered a product.
TEST_F(DbfDataTest, AnIndexThatCannotBeSelectedAnswersNotFound) {
  ASSERT_EQ(testing::writeDbfProducts(work.windows(), sampleProducts()), 0);
  void* plu = openObject(kProducts);
  // A successful read first, so the object has a current index and record that a wrong answer
  // could come from.
  read<REGPLU>(plu, 0, POS_CHAVE, "123");
  // There are three indexes, so 7 selects nothing. Reading the first record would succeed on any
  // valid index, which leaves the selection as the only cause of the failure.
  read<REGPLU>(plu, 7, POS_PRIMEIRO, "", DADOS_NAO_ENCONTRADO);
  Guarded located("located", sizeof(REGPLU));
  EXPECT_EQ(host->locate(plu, 7, "1", &located), DADOS_NAO_ENCONTRADO);
}

// The three users cover an ordinary password, an empty one and one that fills the field.
TEST_F(DbfDataTest, UsersComeWithTheirPasswordInClear) {
  ASSERT_EQ(testing::writeDbfUsers(work.windows(), {{"1", "MARIA", "SECRETA", 2, 1, {10, 20, 30}},
                                                    {"2", "JOSE", "", 1},
                                                    {"3", "ANA", "123456789", 2}}),
            0);
  // Stored scrambled.
  EXPECT_EQ(work.read("pdvcusu.dat").find("SECRETA"), std::string::npos);
  void* users = openObject(kUsers);
  const REGUSU maria = read<REGUSU>(users, 0, POS_CHAVE, "1");
  EXPECT_EQ(text(maria.Codigo, 9), "1");
  EXPECT_EQ(text(maria.Nome, 41), "MARIA");
  EXPECT_EQ(text(maria.Senha, 9), "SECRETA");
  EXPECT_EQ(+maria.Tipo, 2);
  EXPECT_EQ(+maria.Atributos[0], 10);
  // The first and last attributes are checked, which pins both ends of the array assembled from
  // three separate fields.
  EXPECT_EQ(+maria.Atributos[2], 30);
  EXPECT_EQ(text(read<REGUSU>(users, 0, POS_CHAVE, "2").Senha, 9), "");
  // Nine characters fill the field: unscrambling stops there and leaves the
  // next field alone.
  const REGUSU ana = read<REGUSU>(users, 0, POS_CHAVE, "3");
  EXPECT_EQ(std::string(ana.Senha, 9), "123456789");
  EXPECT_EQ(+ana.Tipo, 2);
}

// The missing code 6 lies between the two stored ones, so the lookup must match exactly and not
// settle for the next seller.
TEST_F(DbfDataTest, SellersByCode) {
  ASSERT_EQ(testing::writeDbfSellers(work.windows(), {{"5", "CARLOS"}, {"12", "BEATRIZ"}}), 0);
  void* sellers = openObject(kSellers);
  const REGVEND v = read<REGVEND>(sellers, 0, POS_CHAVE, "12");
  EXPECT_EQ(text(v.Codigo, 9), "12");
  EXPECT_EQ(text(v.Nome, 41), "BEATRIZ");
  read<REGVEND>(sellers, 0, POS_CHAVE, "6", DADOS_NAO_ENCONTRADO);
}

TEST_F(DbfDataTest, CustomersAllowedAndBlocked) {
  // The lines must be written in key order, as the lookup is a binary search. The blocked customer
  // is last because its key starts with '@'.
  work.write("pdvln.txt", testing::customerLine("100", false) +
                              testing::customerLine("250", false) +
                              testing::customerLine("300", true));
  void* customers = openObject(kCustomers);
  REGCLI c = read<REGCLI>(customers, 0, POS_CHAVE, "250");
  EXPECT_EQ(c.Status, 1);
  // The key is "0000000000000250". Leaving out its first character gives "000000000000250", and
  // the two characters that follow the key in the line complete the 17.
  EXPECT_EQ(std::string(c.Codigo, 17), "00000000000025000");
  EXPECT_DOUBLE_EQ(c.Limite, 0);
  c = read<REGCLI>(customers, 0, POS_CHAVE, "300");
  EXPECT_EQ(c.Status, 0);
  // Falls between 100 and 250, so the search ends with nothing found, both for the plain key and
  // for the one starting with '@'.
  read<REGCLI>(customers, 0, POS_CHAVE, "200", DADOS_NAO_ENCONTRADO);
  // The list accepts reads by key only; a request for the first record is refused and the frame
  // reports it as not found.
  read<REGCLI>(customers, 0, POS_PRIMEIRO, "", DADOS_NAO_ENCONTRADO);
}

// A first line without LF, or longer than a line may be, is refused at
// open; before the mends the first divided by zero and the second overran
// the line buffer. A line too short to hold a code is refused too.
TEST_F(DbfDataTest, MalformedCustomerListsAreRefusedAtOpen) {
  // In order: no LF within the 1022 bytes examined, more than 40 characters before the line end,
  // and 10 characters where at least 18 are needed.
  const std::string cases[] = {
      std::string(1500, '0'),
      testing::customerLine("1", false, std::string(30, 'x')),
      "0000000001\r\n",
  };
  for (const std::string& content : cases) {
    work.write("pdvln.txt", content);
    void* customers = openObject(kCustomers, DADOS_ERRO);
    // After the refused open the file is closed, so the read must fail cleanly instead of using a
    // line length left from the check.
    read<REGCLI>(customers, 0, POS_CHAVE, "1", DADOS_NAO_ENCONTRADO);
    EXPECT_EQ(host->object(DrvDADOS_DestroiObjeto, customers), 0);
  }
}

TEST_F(DbfDataTest, RefreshCopiesEveryTableFromTheSecondFolder) {
  ASSERT_EQ(testing::writeDbfProducts(work.windows(), sampleProducts()), 0);
  // The second folder differs in a changed price, a changed additional price and a new product, so
  // the product table and its side table are both seen to be replaced.
  std::vector<DbfProduct> fresh = sampleProducts();
  fresh[0].price = 23.5;
  fresh[0].prices = {22.0};
  fresh.push_back({"9", "9", "MACARRAO", 4.2});
  ASSERT_EQ(testing::writeDbfProducts(store.windows(), fresh), 0);
  void* plu = openObject(kProducts);
  // The object is open during the refresh, and the reads below use it without opening it again.
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, plu), 0);
  const REGPLU p = read<REGPLU>(plu, 0, POS_CHAVE, "123");
  EXPECT_DOUBLE_EQ(p.PRECO, 23.5);
  EXPECT_DOUBLE_EQ(p.PRECOS[0], 22.0);
  // Found by EAN, so the indexes must have come over along with the records.
  EXPECT_EQ(text(read<REGPLU>(plu, 1, POS_CHAVE, "9").DESCR, 41), "MACARRAO");
}

// The second folder is empty, so the copy fails. The object must still answer from the working
// table afterwards without a new open.
TEST_F(DbfDataTest, ARefreshWithoutTheTableLeavesTheObjectAsItWas) {
  ASSERT_EQ(testing::writeDbfSellers(work.windows(), {{"5", "CARLOS"}}), 0);
  void* sellers = openObject(kSellers);
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, sellers), DADOS_ERRO);
  EXPECT_EQ(text(read<REGVEND>(sellers, 0, POS_CHAVE, "5").Nome, 41), "CARLOS");
}

TEST_F(DbfDataTest, CustomerListRefreshReplacesTheWorkingCopy) {
  work.write("pdvln.txt", testing::customerLine("1", false));
  // Sorted by key: a blocked customer's '@' comes after the digits.
  store.write("pdvln.txt", testing::customerLine("2", false) + testing::customerLine("1", true));
  void* customers = openObject(kCustomers);
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, customers), 0);
  // Customer 1 was allowed in the old list and is blocked in the new one, so status 0 proves that
  // the new file is being read.
  EXPECT_EQ(read<REGCLI>(customers, 0, POS_CHAVE, "1").Status, 0);
  EXPECT_EQ(read<REGCLI>(customers, 0, POS_CHAVE, "2").Status, 1);
  // A second folder without the list keeps the working copy whole.
  std::remove(store.nativePath("pdvln.txt").c_str());
  // The failed copy is reported, yet the object has reopened its file, as the next read shows.
  EXPECT_EQ(host->object(DrvDADOS_Atualiza, customers), DADOS_ERRO);
  EXPECT_EQ(read<REGCLI>(customers, 0, POS_CHAVE, "2").Status, 1);
}

TEST_F(DbfDataTest, TheFrameMessagesAnswerAsATableFileModule) {
  ASSERT_EQ(testing::writeDbfSellers(work.windows(), {{"5", "CARLOS"}}), 0);
  void* object = nullptr;
  // 9 is no known kind, which must be told apart from a connection that failed.
  EXPECT_EQ(host->create(9, &object), DADOS_OBJETO_INVALIDO);
  void* sellers = openObject(kSellers);
  EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, sellers), 0);
  EXPECT_EQ(host->object(DrvDADOS_DataArquivo, sellers), DADOS_ERRO);
  EXPECT_EQ(host->object(DrvDADOS_Faixa, sellers), DADOS_FAIXA_NAO_SUPORTADA);
  EXPECT_EQ(host->object(DrvDADOS_ConfereValor, sellers), 0);
  // Makes the object's last result a known one, so the error text can be compared with the
  // library's text for that code.
  read<REGVEND>(sellers, 0, POS_CHAVE, "6", DADOS_NAO_ENCONTRADO);
  EXPECT_EQ(errorText(sellers), DBASE_ErroLiteral(DB_NAO_ENCONTRADO));
  // Missing table: the open fails and the error text says why.
  void* users = openObject(kUsers, DADOS_ERRO);
  EXPECT_FALSE(errorText(users).empty());
  Guarded text("text", kErrorTextSize, 0);
  // Without an object there is no last result to describe, so the request itself is refused.
  EXPECT_EQ(host->object(DrvDADOS_ErroLiteral, nullptr, 0, POS_CHAVE, "", nullptr,
                         reinterpret_cast<DRVPARAM>(text.data())),
            DADOS_OBJETO_INVALIDO);
}

// Objects are connected when they are created, and none is destroyed here, so all twenty still
// hold their connection when the next one is asked for.
TEST_F(DbfDataTest, TheTwentyFirstObjectCannotConnect) {
  for (int i = 0; i < 20; ++i) {
    void* object = nullptr;
    ASSERT_EQ(host->create(kSellers, &object), 0);
  }
  void* object = nullptr;
  // The kind is valid, so the refusal must be the connection error and not the invalid object one.
  EXPECT_EQ(host->create(kSellers, &object), DADOS_ERRO_CONEXAO);
}

}  // namespace
}  // namespace kx::data
