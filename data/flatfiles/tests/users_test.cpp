// Users through DriverProc: the three stored forms, password checks and what
// an invalid record leaves in the caller's record.
#include "flatfiles_fixture.h"
#include "kx/data/user_forms.h"

namespace kx::data {
namespace {

using userforms::Form;

std::string clearUser(long code, const std::string& name, const std::string& password) {
  return Line(115)
      .number(0, 8, code)
      .put(12, testing::padded(name, 40))
      .put(52, testing::padded(password, 8))
      .put(60, "2")
      .put(61, "0000001F000000A0FFFFFFFF")
      .put(85, "20261217093000")
      .put(99, testing::padded("OBS", 16));
}

class UserTest : public FlatFilesTest {
 protected:
  void writeUsers(Form form, std::vector<std::string> stored,
                  const kx::testing::TempFolder& folder) {
    const char* tag = form == Form::kUsuj ? "USUJ" : form == Form::kUsub ? "USUB" : "USUF";
    folder.write("cusub.txt", TableText(tag, 8, std::move(stored)).text());
  }
  void writeUsers(Form form, const kx::testing::TempFolder& folder) {
    writeUsers(form,
               {userforms::encode(form, clearUser(7, "MARIA SILVA", "1234")),
                userforms::encode(form, clearUser(12, "JOAO SOUZA", "abc9"))},
               folder);
  }
  REGUSU read(void* object, const std::string& key, Guarded& record, std::int32_t expect = 0) {
    EXPECT_EQ(host->read(object, 0, POS_CHAVE, key, &record), expect) << key;
    return record.as<REGUSU>();
  }
  std::int32_t check(void* object, const char* password) {
    return host->object(DrvDADOS_ConfereValor, object, 0, 0, "", nullptr,
                        reinterpret_cast<DRVPARAM>(password));
  }
};

// The user record as a front-end built elsewhere reads it: at its byte
// offsets.
TEST_F(UserTest, TheUserRecordAtItsByteOffsets) {
  writeUsers(Form::kUsuj, work);
  void* users = openObject(2);
  Guarded record("REGUSU", 99, 0);
  ASSERT_EQ(host->read(users, 0, POS_CHAVE, "12", &record), 0);
  const auto* p = static_cast<const std::uint8_t*>(record.data());
  const auto text = [p](std::size_t at) {
    return std::string(reinterpret_cast<const char*>(p + at));
  };
  const auto i32 = [p](std::size_t at) {
    return static_cast<std::uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 |
                                      std::uint32_t{p[at + 3]} << 24);
  };
  EXPECT_EQ(text(0), "12");
  EXPECT_EQ(text(9), "JOAO SOUZA");
  EXPECT_EQ(i32(59), 2u);
  EXPECT_EQ(i32(63), 0x1Fu);
  EXPECT_EQ(i32(67), 0xA0u);
  EXPECT_EQ(i32(71), 0xFFFFFFFFu);
  EXPECT_EQ(p[75] | p[76] << 8, 2026);  // year, month, day, hour, minute, second
  EXPECT_EQ(p[77], 12);
  EXPECT_EQ(p[78], 17);
  EXPECT_EQ(p[79], 9);
  EXPECT_EQ(p[80], 30);
  EXPECT_EQ(text(82), "OBS");
}

class UserForms : public UserTest, public ::testing::WithParamInterface<Form> {};

TEST_P(UserForms, EveryFormExportsTheUserInClear) {
  writeUsers(GetParam(), work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  const REGUSU u = read(users, "12", record);
  EXPECT_STREQ(u.Codigo, "12");
  EXPECT_STREQ(u.Nome, "JOAO SOUZA");
  EXPECT_EQ(+u.Tipo, 2);
  EXPECT_EQ(+u.Atributos[0], 0x1F);
  EXPECT_EQ(+u.Atributos[1], 0xA0);
  EXPECT_EQ(static_cast<std::uint32_t>(+u.Atributos[2]), 0xFFFFFFFFu);
  EXPECT_EQ(+u.DataHora.date.year, 2026);
  EXPECT_EQ(+u.DataHora.time.minute, 30);
  EXPECT_STREQ(u.Texto, "OBS");
  if (GetParam() != Form::kUsuj) {
    EXPECT_STREQ(u.Senha, "abc9");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, UserForms,
                         ::testing::Values(Form::kUsuj, Form::kUsub, Form::kUsuf));

TEST_F(UserTest, PasswordCheckInTheCheckedForm) {
  writeUsers(Form::kUsuj, work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  read(users, "7", record);
  EXPECT_EQ(check(users, "1234"), 1);
  EXPECT_EQ(check(users, "1235"), -1);
  EXPECT_EQ(check(users, "abc9"), -1);
}

// The password field holds exactly eight hexadecimal digits: the hash
// written with a blank, a sign or a prefix in front matches no password.
TEST_F(UserTest, PasswordFieldOfAnotherShapeMatchesNothing) {
  struct Case {
    const char* format;
    std::uint32_t below;  // hashes that fit the format
    std::int32_t result;
  };
  const Case cases[] = {
      {"%08X", 0xFFFFFFFFu, 1},
      {" %07X", 0x10000000u, -1},
      {"+%07X", 0x10000000u, -1},
      {"0x%06X", 0x01000000u, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A password whose hash is short enough to be written that way.
    std::string password;
    std::uint32_t hash = 0;
    for (int i = 0;; ++i) {
      password = "p" + std::to_string(i);
      hash = userforms::passwordHash("7", password.c_str());
      if (hash < c.below) break;
    }
    std::string line = userforms::encode(Form::kUsuj, clearUser(7, "MARIA SILVA", password));
    char field[12];
    std::snprintf(field, sizeof field, c.format, static_cast<unsigned>(hash));
    line.replace(userforms::kPasswordAt, userforms::kPasswordLength, field);
    char checkText[8];
    std::snprintf(checkText, sizeof checkText, "%04X",
                  userforms::checkValue(line.data() + userforms::kGuardedFrom));
    line.replace(userforms::kCheckAt, 4, checkText);
    writeUsers(Form::kUsuj, {line}, work);
    void* users = openObject(2);
    Guarded record("REGUSU", sizeof(REGUSU), 0);
    read(users, "7", record);
    EXPECT_EQ(check(users, password.c_str()), c.result);
    EXPECT_EQ(host->object(DrvDADOS_DestroiObjeto, users), 0);
  }
}

TEST_F(UserTest, OtherFormsDoNotCheckPasswords) {
  writeUsers(Form::kUsub, work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  read(users, "7", record);
  EXPECT_EQ(check(users, "1234"), 0);
}

// A lookup that finds nobody must not let the previous user's password pass.
TEST_F(UserTest, FailedLookupChecksNoPassword) {
  writeUsers(Form::kUsuj, work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  read(users, "7", record);
  read(users, "99", record, DADOS_NAO_ENCONTRADO);
  EXPECT_EQ(check(users, "1234"), -1);
}

// An invalid record exports code, type and attributes only; the name and the
// password of the user read before must not stay in the caller's record.
TEST_F(UserTest, InvalidRecordLeavesNothingOfThePreviousUser) {
  std::string bad = userforms::encode(Form::kUsuj, clearUser(12, "JOAO SOUZA", "abc9"));
  bad[20] = 'X';  // changed after its check value was computed
  writeUsers(Form::kUsuj,
             {userforms::encode(Form::kUsuj, clearUser(7, "MARIA SILVA", "1234")), bad}, work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  read(users, "7", record);
  const REGUSU u = read(users, "12", record);
  EXPECT_STREQ(u.Codigo, "12");
  EXPECT_EQ(+u.Tipo, 2);
  EXPECT_EQ(+u.Atributos[0], 0x1F);
  EXPECT_STREQ(u.Nome, "");
  EXPECT_STREQ(u.Senha, "");
  EXPECT_STREQ(u.Texto, "");
  EXPECT_EQ(+u.DataHora.date.year, 0);
  EXPECT_EQ(check(users, "abc9"), -1);
}

// Neither records nor passwords reach the trace log, also when a user file
// is cut short and traced.
TEST_F(UserTest, TraceLinesCarryNoRecordsOrPasswords) {
  writeUsers(Form::kUsub, work);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  read(users, "12", record);
  check(users, "abc9");
  std::string cut = TableText("USUB", 8,
                              {userforms::encode(Form::kUsub, clearUser(7, "MARIA SILVA", "1234")),
                               userforms::encode(Form::kUsub, clearUser(12, "JOAO SOUZA", "abc9"))})
                        .withCount(5)
                        .text();
  work.write("cusub.txt", cut);
  EXPECT_EQ(host->object(DrvDADOS_Abre, users), DADOS_ERRO);
  EXPECT_EQ(host->errorText(), "Erro 11");
  const std::vector<std::string> lines = traceLines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    for (const char* secret : {"MARIA", "JOAO", "abc9", "1234", "OBS"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST_F(UserTest, UnknownTagFailsWithBadFormat) {
  work.write("cusub.txt", TableText("USUX", 8, {clearUser(7, "A", "1")}).text());
  openObject(2, DADOS_ERRO);
  EXPECT_EQ(host->errorText(), "Erro 10");
}

TEST_F(UserTest, RefreshBringingAnotherFormSwitchesTheDecoding) {
  writeUsers(Form::kUsuf, work);
  writeUsers(Form::kUsuj, store);
  void* users = openObject(2);
  Guarded record("REGUSU", sizeof(REGUSU), 0);
  EXPECT_EQ(check(users, "1234"), 0);
  ASSERT_EQ(host->object(DrvDADOS_Atualiza, users), 0);
  read(users, "7", record);
  EXPECT_EQ(check(users, "1234"), 1);
}

}  // namespace
}  // namespace kx::data
