// Customer lookups in the store's customer table, with the last balance of
// the customer's statement.
#include "clientstd_fixture.h"
#include "kx/kxdb.h"

namespace kx::data {
namespace {

// Fills the customer table before each test. The rows are picked so that a lookup on the wrong
// field gives a visibly different answer.
class ClientStdLookUpTest : public ClientStdTest {
 protected:
  // The second customer's code equals the first one's registration, which exposes a registration
  // lookup that falls back to the code index. The stored agreement 99 must never come out, because
  // the split of "1234507" replaces it with 7.
  ClientStdLookUpTest() {
    EXPECT_EQ(
        testing::writeCustomers(
            store.windows(),
            {{.code = "42",
              .name = "MARIA DA SILVA",
              .document = "12345678909",
              .registration = "1234507",
              .city = "SANTOS",
              .limit = 500.5,
              .agreement = 99,
              .listed = 1},
             {.code = "1234507", .name = "CODIGO IGUAL MATRICULA", .document = "1"},
             {.code = "43", .name = "JOSE", .document = "98765432100", .registration = "0001203"},
             {.code = "44", .name = "ANA", .document = "2", .registration = "07", .agreement = 5},
             {.code = "45",
              .name = "RUI",
              .document = "3",
              .registration = "12300",
              .agreement = 5}}),
        0);
  }
};

// The three keys belong to the same customer, so each index must export an identical record.
TEST_F(ClientStdLookUpTest, FindsByCodeNameAndDocument) {
  const struct {
    std::int32_t type;
    const char* key;
  } cases[] = {{0, "42"}, {1, "MARIA DA SILVA"}, {2, "12345678909"}};
  for (const auto& c : cases) {
    Guarded record("REGCLIENTE", 328);
    ASSERT_EQ(lookUp(nullptr, c.type, c.key, &record), 0) << c.key;
    EXPECT_EQ(field(record, 4, 9), "42");
    EXPECT_EQ(field(record, 13, 36), "MARIA DA SILVA");
    EXPECT_EQ(field(record, 49, 15), "12345678909");
    EXPECT_EQ(field(record, 122, 21), "SANTOS");
    EXPECT_EQ(valueAt<std::uint8_t>(record, 253), 1);
    EXPECT_DOUBLE_EQ(valueAt<double>(record, 284), 500.5);
    // "1234507" is split after the read: the last two digits give agreement 7 and "12345" remains
    // as the registration.
    EXPECT_EQ(valueAt<std::int16_t>(record, 292), 7);
    EXPECT_EQ(field(record, 294, 14), "12345");
    // No statement object is passed, so the balance is 0.
    EXPECT_DOUBLE_EQ(valueAt<double>(record, 320), 0.0);
    // The first four bytes are not written.
    EXPECT_EQ(valueAt<std::uint32_t>(record, 0), 0xCCCCCCCCu);
  }
}

TEST_F(ClientStdLookUpTest, IndexNumberChoosesTheLookupWhateverTheKind) {
  // +4 chooses the field; +0 (the object kind) is set to every other number,
  // including another valid index number.
  const struct {
    std::int32_t index;
    const char* key;
    std::int32_t result;
    const char* name;
  } cases[] = {
      {0, "43", 0, "JOSE"},
      {1, "ANA", 0, "ANA"},
      {2, "98765432100", 0, "JOSE"},
      {2, "3", 0, "RUI"},
      // No index on the registration number: nothing is read.
      {3, "1234507", -11, nullptr},
      // The code of one customer is no name, document or registration.
      {1, "43", -11, nullptr},
      {2, "43", -11, nullptr},
      {0, "ANA", -11, nullptr},
  };
  for (const auto& c : cases) {
    for (std::int32_t kind : {0, 1, 2, 3, -1, 0x7FFFFFFF}) {
      // When both numbers are equal, a lookup that read the wrong one would still pass, so that
      // pair proves nothing.
      if (kind == c.index) continue;
      Guarded record("REGCLIENTE", 328);
      ASSERT_EQ(lookUp(nullptr, c.index, c.key, &record, kind), c.result)
          << c.index << " " << c.key << " kind " << kind;
      if (c.name != nullptr) {
        EXPECT_EQ(field(record, 13, 36), c.name) << c.key << " " << kind;
      }
    }
  }
}

// "0001203" loses its leading zeros and gives 3 and "12". "07" is too short to split, so the
// stored agreement 5 stays and the registration is emptied. "12300" ends in 00, which clears both,
// including the stored 5.
TEST_F(ClientStdLookUpTest, RegistrationSplitsIntoAgreementAndNumber) {
  const struct {
    const char* code;
    std::int16_t agreement;
    const char* registration;
  } cases[] = {{"43", 3, "12"}, {"44", 5, ""}, {"45", 0, ""}};
  for (const auto& c : cases) {
    Guarded record("REGCLIENTE", 328);
    ASSERT_EQ(lookUp(nullptr, 0, c.code, &record), 0) << c.code;
    EXPECT_EQ(valueAt<std::int16_t>(record, 292), c.agreement) << c.code;
    EXPECT_EQ(field(record, 294, 14), c.registration) << c.code;
  }
}

TEST_F(ClientStdLookUpTest, RegistrationLookupHasNoIndexAndReadsNothing) {
  // Without an index on the registration number the read would run on the
  // code index and answer the customer whose code is that number.
  Guarded record("REGCLIENTE", 328);
  EXPECT_EQ(lookUp(nullptr, 3, "1234507", &record), -11);
  // Either outcome is accepted for the record, untouched or written, as long as it does not carry
  // the customer whose code is that number.
  EXPECT_TRUE(record.untouched(0xCC) || field(record, 13, 36) != "CODIGO IGUAL MATRICULA");
  EXPECT_NE(field(record, 13, 36), "CODIGO IGUAL MATRICULA");
}

TEST_F(ClientStdLookUpTest, BadTypesKeysAndRequests) {
  // Numbers just outside the range and far from it are refused before anything is written to the
  // record.
  for (std::int32_t type : {-1, 4, 100}) {
    Guarded record("REGCLIENTE", 328);
    EXPECT_EQ(lookUp(nullptr, type, "42", &record), -11) << type;
    EXPECT_TRUE(record.untouched(0xCC));
  }
  Guarded record("REGCLIENTE", 328);
  EXPECT_EQ(lookUp(nullptr, 0, "999", &record), -11);
  // 84 characters is the longest key that still leaves room for a NUL in the 85-byte field.
  EXPECT_EQ(lookUp(nullptr, 1, std::string(84, 'Z'), &record), -11);
  EXPECT_EQ(host->send(kConsulta, 0, 0), -11);
  // A key filling all 85 bytes, without a NUL.
  Guarded request("REQDADOS", sizeof(REQDADOS), 0);
  auto* r = static_cast<REQDADOS*>(request.data());
  // The key has no end of its own here, so the lookup must stop at the field's size. The guards
  // around the request and the record are checked afterwards.
  std::memset(r->Chave, '4', sizeof r->Chave);
  r->Registro = record.data();
  EXPECT_EQ(host->send(kConsulta, reinterpret_cast<DRVPARAM>(r)), -11);
  request.check();
  record.check();
}

// The result still tells whether the customer exists, so a caller can test a key without supplying
// a record.
TEST_F(ClientStdLookUpTest, NullRecordOnlySkipsTheExport) {
  EXPECT_EQ(lookUp(nullptr, 0, "42", nullptr), 0);
  EXPECT_EQ(lookUp(nullptr, 0, "999", nullptr), -11);
}

TEST_F(ClientStdLookUpTest, BalanceComesFromTheLastStatementEntry) {
  void* object = statementObject();
  Guarded record("REGCLIENTE", 328);
  // No statement yet: 0.0 and found.
  ASSERT_EQ(lookUp(object, 0, "42", &record), 0);
  EXPECT_DOUBLE_EQ(valueAt<double>(record, 320), 0.0);
  ASSERT_EQ(post(object, "42", {.value = 12.5, .dateTime = "20261217"}), 0);
  ASSERT_EQ(post(object, "42", {.value = 7.25, .dateTime = "20261217"}), 0);
  // The key is a document number, yet the statement is filed by customer code, so the code has to
  // come from the record found. The balance is 12.5 + 7.25 = 19.75.
  ASSERT_EQ(lookUp(object, 2, "12345678909", &record), 0);
  EXPECT_DOUBLE_EQ(valueAt<double>(record, 320), 19.75);
  // Without the statement object the balance is not looked at.
  ASSERT_EQ(lookUp(nullptr, 0, "42", &record), 0);
  EXPECT_DOUBLE_EQ(valueAt<double>(record, 320), 0.0);
}

// The two failures stay apart: a missing table in an existing folder answers -11 like an unknown
// customer, while a missing folder answers -4.
TEST_F(ClientStdTest, CustomerTableMissingOrStoreFolderMissing) {
  Guarded record("REGCLIENTE", 328);
  EXPECT_EQ(lookUp(nullptr, 0, "42", &record), -11);
  ASSERT_EQ(host->folders(work.windows(), store.windows() + "nowhere\\"), 0);
  EXPECT_EQ(lookUp(nullptr, 0, "42", &record), -4);
}

// The table carries the expected name and a row with code "42", so only a check of its structure
// can keep the lookup from reading it as a customer.
TEST_F(ClientStdTest, CustomerTableOfAnotherStructureIsNotRead) {
  // A table under the customer name with short records.
  CONEXAO c = 0;
  ASSERT_EQ(DBASE_Conecta(&c, store.windows().c_str()), 0);
  CAMPO fields[2] = {{"X", TC_INT8, 1, 0}, {"CODIGO", TC_NUMERICO, 9, 0}};
  ESTRUTURA s{2, fields};
  ASSERT_EQ(DBASE_Cria(c, "PDVCNCLI", &s, DB_LEITURA_ESCRITA | DB_COMPARTILHADO), 0);
  ASSERT_EQ(DBASE_AssociaIndiceId(c, "PDVCNC01", 1, DB_CRIA_INDICE), 0);
  // One byte for the first field and nine for the code, padded with zeros, make the 10 bytes of a
  // record.
  std::uint8_t row[10] = {0, '4', '2'};
  ASSERT_EQ(DBASE_Insere(c, row), 0);
  // The table is closed and its connection released first, so that the lookup opens it afresh.
  DBASE_Fecha(c);
  DBASE_Desconecta(c);
  Guarded record("REGCLIENTE", 328);
  // Any failure code will do; what matters is that the customer is not reported as found.
  EXPECT_NE(lookUp(nullptr, 0, "42", &record), 0);
}

}  // namespace
}  // namespace kx::data
