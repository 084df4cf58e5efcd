// The three agreement tables and the employee lookup, through DriverProc.
#include <cstring>
#include <vector>

#include "convdata_fixture.h"

namespace kx::data {
namespace {

// A company record is 54 characters: the code in the first 7, the name in the next 40, the number
// in 4 more, and then the type and the two flags, one character each, at 51 to 53.
std::string companyLine(long code, const std::string& name, int number, char type, char flag1,
                        char flag2) {
  return Line(54)
      .number(0, 7, code)
      .put(7, testing::padded(name, 40))
      .number(47, 4, number)
      .put(51, std::string(1, type))
      .put(52, std::string(1, flag1))
      .put(53, std::string(1, flag2));
}

// The company's 7 characters and the key's 16 make the 23-character key that SetUp gives the CVNF
// table. The key passes through atoll, so a key that is not a number would be stored as zero. The
// amount is in hundredths: 123456 reads back as 1234.56.
std::string employeeLine(long company, const std::string& key, const std::string& name, int number,
                         long cents) {
  return Line(77)
      .number(0, 7, company)
      .put(7, testing::zeros(std::atoll(key.c_str()), 16))
      .put(23, testing::padded(name, 40))
      .number(63, 4, number)
      .number(67, 10, cents);
}

class TablesTest : public ConvDataTest {
 protected:
  // Employees belong to companies 5, 6, 7, 8 and 12, so a range of companies has rows on both
  // sides to leave out. Companies 6, 7 and 8 have no line in CNVEMP.TXT.
  void SetUp() override {
    work.write("CNVEMP.TXT", TableText("CVNE", 7,
                                       {companyLine(5, "FARMA CINCO", 0, 'T', '1', '0'),
                                        companyLine(12, "DOZE LTDA", 3, 'M', '0', '1')})
                                 .text());
    work.write(
        "CNVFUNC.TXT",
        TableText("CVNF", 23,
                  {employeeLine(5, "1", "ANA", 1, 10000), employeeLine(6, "2", "BETO", 2, 20000),
                   employeeLine(7, "3", "CAIO", 3, 30000), employeeLine(8, "4", "DIDI", 4, 40000),
                   employeeLine(12, "345", "EDU SILVA", 7, 123456)})
            .text());
    work.write("CNVMSGOP.TXT",
               TableText("CVNM", 7, {Line(520).number(0, 7, 1).put(7, "PECA O CRACHA")}).text());
  }

  // ASSERT macros need a function that returns void, so a failure here is only recorded and the
  // test goes on with whatever object it got.
  void* open(std::int32_t kind) {
    void* object = nullptr;
    EXPECT_EQ(host->create(kind, &object), 0);
    EXPECT_EQ(host->object(DrvDADOS_Abre, object), 0);
    return object;
  }

  // The key, the object and the target record travel in REQDADOS, while the company code goes as
  // the message's second parameter. A null record sends a null Registro, which asks only whether
  // the employee exists.
  std::int32_t lookUp(void* object, const std::string& key, const std::string& company,
                      Guarded* record) {
    Guarded request("REQDADOS", sizeof(REQDADOS), 0);
    auto* r = static_cast<REQDADOS*>(request.data());
    std::snprintf(r->Chave, sizeof r->Chave, "%s", key.c_str());
    r->Registro = record != nullptr ? record->data() : nullptr;
    r->Objeto = object;
    // The parameter is the address of this copy's characters, so the copy must live until send
    // returns.
    std::string text = company;
    const std::int32_t result =
        host->send(DrvCONVENIO_ConsultaFuncionario, reinterpret_cast<DRVPARAM>(r),
                   reinterpret_cast<DRVPARAM>(text.data()));
    request.check();
    if (record != nullptr) record->check();
    return result;
  }
};

// The two rows differ in type, in both flag characters and in number, and their expected masks,
// 0x9002 and 0x2804, share no bit. A flag set for the wrong row therefore shows.
TEST_F(TablesTest, CompanyFlagsFollowTheLine) {
  void* companies = open(OBJ_CONV);
  Guarded record("REGCONV", sizeof(REGCONV), 0x55);
  ASSERT_EQ(host->read(companies, 0, POS_CHAVE, "5", &record), 0);
  const auto c = record.as<REGCONV>();
  EXPECT_STREQ(c.Codigo, "5");
  EXPECT_STREQ(c.Nome, "FARMA CINCO");
  EXPECT_EQ(std::int32_t{c.Numero}, 0);
  EXPECT_EQ(std::uint32_t{c.Flags}, 0x9002u);  // 'T', flag characters '1' and '0', number 0000

  ASSERT_EQ(host->read(companies, 0, POS_CHAVE, "12", &record), 0);
  EXPECT_EQ(std::uint32_t{record.as<REGCONV>().Flags}, 0x2000u | 0x800u | 4u);
}

TEST_F(TablesTest, EmployeeLookupBuildsTheCompanyAndPaddedKey) {
  void* employees = open(OBJ_CONVFUNC);
  Guarded record("REGCONVFUNC", sizeof(REGCONVFUNC), 0x55);
  // The short texts have to become the stored key: 12 fills 7 places and 345 fills 16, giving
  // 0000012 followed by 0000000000000345.
  ASSERT_EQ(lookUp(employees, "345", "12", &record), 0);
  const auto e = record.as<REGCONVFUNC>();
  EXPECT_STREQ(e.Chave, "345");
  EXPECT_STREQ(e.Nome, "EDU SILVA");
  EXPECT_STREQ(e.Empresa, "12");
  EXPECT_DOUBLE_EQ(double{e.Valor}, 1234.56);
  EXPECT_EQ(std::int32_t{e.Numero}, 7);
  // The bytes between the fields are the front-end's.
  EXPECT_EQ(static_cast<unsigned char>(e.Reservado1[0]), 0x55);

  // Each miss changes one half of the key and keeps the other valid, so neither a near key nor the
  // right employee under another company may match. The second also shows that a miss needs no
  // record.
  EXPECT_EQ(lookUp(employees, "346", "12", &record), DADOS_NAO_ENCONTRADO);
  EXPECT_EQ(lookUp(employees, "345", "13", nullptr), DADOS_NAO_ENCONTRADO);
}

// A message object holds a 521-byte record: the lookup must not write a
// REGCONVFUNC through it, nor use an object it did not make.
TEST_F(TablesTest, EmployeeLookupRefusesAnyOtherObject) {
  void* messages = open(OBJ_MSGCONV);
  void* companies = open(OBJ_CONV);
  Guarded record("REGCONVFUNC", sizeof(REGCONVFUNC), 0x55);
  EXPECT_EQ(lookUp(messages, "345", "12", &record), DADOS_OBJETO_INVALIDO);
  EXPECT_EQ(lookUp(companies, "345", "12", &record), DADOS_OBJETO_INVALIDO);
  // A live address that the driver never handed out must be refused like a null one, and so must a
  // message that carries no request at all.
  int notOurs = 0;
  EXPECT_EQ(lookUp(&notOurs, "345", "12", &record), DADOS_OBJETO_INVALIDO);
  EXPECT_EQ(lookUp(nullptr, "345", "12", &record), DADOS_OBJETO_INVALIDO);
  EXPECT_EQ(host->send(DrvCONVENIO_ConsultaFuncionario, 0, 0), DADOS_OBJETO_INVALIDO);
}

// Both ends of the range are included: 5 to 7 gives ANA, BETO and CAIO. EDU's company 12 guards
// the comparison, because as unpadded text 12 would sort before 5.
TEST_F(TablesTest, EmployeeRangeSelectsCompaniesByCode) {
  void* employees = open(OBJ_CONVFUNC);
  std::string upper = "7";
  ASSERT_EQ(host->object(DrvDADOS_Faixa, employees, 0, POS_CHAVE, "5", nullptr,
                         reinterpret_cast<DRVPARAM>(upper.data())),
            0);
  std::vector<std::string> names;
  Guarded record("REGCONVFUNC", sizeof(REGCONVFUNC), 0);
  // The first read asks for POS_PRIMEIRO and the later ones step forward by 1 until a read fails
  // at the end of the range. The limit of 10 names ends the loop if the range never does.
  for (std::int32_t position = POS_PRIMEIRO;
       host->read(employees, 0, position, "", &record) == 0 && names.size() < 10; position = 1) {
    names.push_back(record.as<REGCONVFUNC>().Nome);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ANA", "BETO", "CAIO"}));

  // The other tables refuse ranges.
  void* companies = open(OBJ_CONV);
  EXPECT_EQ(host->object(DrvDADOS_Faixa, companies, 0, POS_CHAVE, "5", nullptr,
                         reinterpret_cast<DRVPARAM>(upper.data())),
            DADOS_ERRO);
}

TEST_F(TablesTest, OperatorMessagesAndUnknownKinds) {
  void* messages = open(OBJ_MSGCONV);
  Guarded record("REGMSGCONV", sizeof(REGMSGCONV), 0);
  // The record line is 520 characters long, yet the text must come back as just the words put in
  // it.
  ASSERT_EQ(host->read(messages, 0, POS_CHAVE, "1", &record), 0);
  EXPECT_STREQ(record.as<REGMSGCONV>().Texto, "PECA O CRACHA");
  void* none = nullptr;
  // Kind 3 is none of the module's tables, so create itself refuses it.
  EXPECT_EQ(host->create(3, &none), DADOS_OBJETO_INVALIDO);
}

TEST_F(TablesTest, NoLoadCheckAndNoFileDateWhateverTheObject) {
  // The store's copies are of another date and time: a load check would
  // find them different, and the working copies have a header date to tell.
  auto older = [](std::string tag, int keyLength, std::string line) {
    // The date and time must be set before text() builds the file from them.
    TableText table(std::move(tag), keyLength, {std::move(line)});
    table.date = "20250101";
    table.time = "080000";
    return table.text();
  };
  store.write("CNVEMP.TXT", older("CVNE", 7, companyLine(5, "FARMA CINCO", 0, 'T', '1', '0')));
  store.write("CNVFUNC.TXT", older("CVNF", 23, employeeLine(5, "1", "ANA", 1, 10000)));
  store.write("CNVMSGOP.TXT", older("CVNM", 7, Line(520).number(0, 7, 1).put(7, "OUTRA")));
  // The list grows to eight: null, an address that points to no object, and a closed and an open
  // object of each of the three kinds. The made-up address means the answers cannot depend on
  // reading the object.
  std::vector<void*> objects = {nullptr, reinterpret_cast<void*>(0x1234)};
  for (std::int32_t kind : {OBJ_CONV, OBJ_CONVFUNC, OBJ_MSGCONV}) {
    void* closed = nullptr;
    ASSERT_EQ(host->create(kind, &closed), 0);
    objects.push_back(closed);
    objects.push_back(open(kind));
  }
  for (void* object : objects) {
    EXPECT_EQ(host->object(DrvDADOS_VerificaCarga, object), 0) << object;
    // The marks show that fileDate empties both texts even though it returns -1; had they started
    // empty, untouched texts would pass too.
    std::string date = "?";
    std::string time = "?";
    EXPECT_EQ(host->fileDate(object, &date, &time), -1) << object;
    EXPECT_EQ(date, "") << object;
    EXPECT_EQ(time, "") << object;
  }
}

}  // namespace
}  // namespace kx::data
