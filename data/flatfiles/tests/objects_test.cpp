// The object table and the common messages of flatfiles, through DriverProc.
#include "flatfiles_fixture.h"

namespace kx::data {
namespace {

class ObjectTest : public FlatFilesTest {};

TEST_F(ObjectTest, UndefinedMessagesAnswerZero) {
  for (std::uint32_t message : {8u, 0x50u, 0x100u, 0x10Eu, 0x200u}) {
    EXPECT_EQ(host->send(message), 0) << message;
  }
}

TEST_F(ObjectTest, KindsAndTheirRefusals) {
  for (std::int32_t kind : {1, 2, 3, 4, 7, 9, 10}) {
    void* object = nullptr;
    EXPECT_EQ(host->create(kind, &object), 0) << kind;
    EXPECT_NE(object, nullptr);
  }
  for (std::int32_t kind : {0, 5, 6, 8, 11, -1}) {
    void* object = nullptr;
    EXPECT_EQ(host->create(kind, &object), DADOS_OBJETO_INVALIDO) << kind;
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(ObjectTest, ExtendedPriceTablesNeedTheirSetting) {
  settings("UsarTPA=1\r\n");
  void* object = nullptr;
  EXPECT_EQ(host->create(5, &object), 0);
  EXPECT_EQ(host->create(6, &object), 0);
}

TEST_F(ObjectTest, TwentyFirstObjectIsRefusedAndTheOthersStay) {
  writeProducts({{1, "", "UM", 100}}, work);
  std::vector<void*> objects;
  for (int i = 0; i < 20; ++i) {
    void* object = nullptr;
    ASSERT_EQ(host->create(1, &object), 0);
    objects.push_back(object);
  }
  void* extra = nullptr;
  EXPECT_EQ(host->create(1, &extra), DADOS_SEM_MEMORIA);
  EXPECT_EQ(extra, nullptr);
  for (void* object : objects) EXPECT_EQ(host->object(DrvDADOS_Abre, object), 0);
}

TEST_F(ObjectTest, DestroyTwiceAndUnknownAddresses) {
  void* object = nullptr;
  ASSERT_EQ(host->create(3, &object), 0);
  EXPECT_EQ(host->object(DrvDADOS_DestroiObjeto, object), 0);
  EXPECT_EQ(host->object(DrvDADOS_DestroiObjeto, object), DADOS_OBJETO_INVALIDO);
  int stranger = 0;
  EXPECT_EQ(host->object(DrvDADOS_Le, &stranger), DADOS_OBJETO_INVALIDO);
}

struct NullObjectCase {
  std::uint32_t message;
  std::int32_t result;
};

TEST_F(ObjectTest, NullObjectAnswers) {
  for (const NullObjectCase& c : {NullObjectCase{DrvDADOS_DestroiObjeto, -12},
                                  {DrvDADOS_Abre, -12},
                                  {DrvDADOS_Fecha, -12},
                                  {DrvDADOS_Le, -12},
                                  {DrvDADOS_Localiza, -12},
                                  {DrvDADOS_VerificaCarga, 0},
                                  {DrvDADOS_Atualiza, -1},
                                  {DrvDADOS_DataArquivo, -1},
                                  {DrvDADOS_Faixa, -1},
                                  {DrvDADOS_ConfereValor, -1}}) {
    EXPECT_EQ(host->object(c.message, nullptr), c.result) << std::hex << c.message;
  }
}

TEST_F(ObjectTest, RangesAreNotSupported) {
  work.write("cvendb.txt", TableText("VEND", 8, {Line(48).number(0, 8, 1).put(8, "ANA")}).text());
  void* object = openObject(3);
  EXPECT_EQ(
      host->object(DrvDADOS_Faixa, object, 0, 0, "1", nullptr, reinterpret_cast<DRVPARAM>("9")),
      DADOS_ERRO);
  EXPECT_EQ(host->errorText(), "Erro 14");
}

TEST_F(ObjectTest, PositionsOnEmptyAndShortTables) {
  work.write("cvendb.txt", TableText("VEND", 8).withCount(1).text());
  void* empty = openObject(3);
  Guarded record("REGVEND", sizeof(REGVEND), 0x77);
  EXPECT_EQ(host->read(empty, 0, POS_PRIMEIRO, "", &record), DADOS_NAO_ENCONTRADO);
  EXPECT_TRUE(record.untouched(0x77));

  std::vector<std::string> lines;
  for (int i = 1; i <= 4; ++i)
    lines.push_back(Line(48).number(0, 8, i).put(8, "V" + std::to_string(i)));
  work.write("cvendb.txt", TableText("VEND", 8, lines).text());
  void* sellers = openObject(3);
  ASSERT_EQ(host->read(sellers, 0, POS_CHAVE, "2", &record), 0);
  EXPECT_EQ(host->read(sellers, 0, 3, "", &record), DADOS_NAO_ENCONTRADO);  // two follow
  ASSERT_EQ(host->read(sellers, 0, POS_ULTIMO, "", &record), 0);
  ASSERT_EQ(host->read(sellers, 0, -2, "", &record), 0);
  EXPECT_STREQ(record.as<REGVEND>().Nome, "V2");
}

// A move past either end leaves no error behind, in a plain table as in the
// objects that join several tables.
TEST_F(ObjectTest, AMovePastTheEndClearsTheLastError) {
  writeProducts({{123, "7891000100103", "ARROZ", 1990}, {456, "7891000200200", "FEIJAO", 899}},
                work);
  work.write("cclib.txt", TableText("CLIB", 16,
                                    {Line(27).number(0, 16, 4711).put(16, "1").number(17, 10, 0),
                                     Line(27).number(0, 16, 4800).put(16, "0").number(17, 10, 0)})
                              .text());
  work.write("cvendb.txt", TableText("VEND", 8,
                                     {Line(48).number(0, 8, 1).put(8, "ANA"),
                                      Line(48).number(0, 8, 2).put(8, "BIA")})
                               .text());
  struct Case {
    std::int32_t kind;
    std::size_t recordSize;
  };
  for (const Case c :
       {Case{1, sizeof(REGPLU)}, Case{3, sizeof(REGVEND)}, Case{4, sizeof(REGCLI)}}) {
    for (const std::int32_t position : {5, -5}) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", move " << position);
      void* object = openObject(c.kind);
      Guarded record("record", c.recordSize);
      ASSERT_EQ(host->read(object, 0, POS_PRIMEIRO, "", &record), 0);
      ASSERT_EQ(
          host->object(DrvDADOS_Faixa, object, 0, 0, "1", nullptr, reinterpret_cast<DRVPARAM>("9")),
          DADOS_ERRO);
      ASSERT_EQ(host->errorText(), "Erro 14");
      EXPECT_EQ(host->read(object, 0, position, "", &record), DADOS_NAO_ENCONTRADO);
      EXPECT_EQ(host->errorText(), "Sem Informação Complementar");
      EXPECT_EQ(host->object(DrvDADOS_DestroiObjeto, object), 0);
    }
  }
}

TEST_F(ObjectTest, FreeClosesWhatIsLeft) {
  work.write("cvendb.txt", TableText("VEND", 8, {Line(48).number(0, 8, 1).put(8, "ANA")}).text());
  void* object = openObject(3);
  EXPECT_EQ(host->send(DM_FREE), 1);
  Guarded record("REGVEND", sizeof(REGVEND));
  EXPECT_EQ(host->read(object, 0, POS_PRIMEIRO, "", &record), DADOS_OBJETO_INVALIDO);
}

TEST_F(ObjectTest, FolderTextsAreCutToTheirBuffers) {
  const std::string longFolder = work.windows() + std::string(200, 'a') + "\\";
  EXPECT_EQ(host->folders(longFolder, longFolder), 0);
  void* object = nullptr;
  ASSERT_EQ(host->create(3, &object), 0);
  EXPECT_EQ(host->object(DrvDADOS_Abre, object), DADOS_ERRO);
  EXPECT_EQ(host->folders("", ""), 0);
}

}  // namespace
}  // namespace kx::data
