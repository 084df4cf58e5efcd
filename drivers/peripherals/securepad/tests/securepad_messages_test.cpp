// securepad through DriverProc over the stand-in sitpin32: binding, the
// message set, result mapping and error texts.
#include <cstring>
#include <string>

#include "kx/testing/posix_only.h"
#include "securepad_fixture.h"

namespace securepad_test {
namespace {

class SecurePadTest : public PadTest {
 protected:
  void SetUp() override { start(); }
  // Copies exactly two characters and no terminator. Each use of sitpin() takes one more reference
  // to the library, which TearDown gives back.
  void code(SitpinCall call, const char* two) { std::memcpy(sitpin()->script.code[call], two, 2); }
  std::string arg(SitpinCall call, int i) { return sitpin()->seen.args[call][i]; }
};

TEST_F(SecurePadTest, CodesMapToResultsAndKeepTheirTexts) {
  struct Case {
    const char* code;
    std::int32_t result;
    // What DrvPINPAD_CodigoErro reports afterwards. It can differ from the answer: "13" is kept as
    // 13, "09" as 0, and the unreadable "4x" as 51.
    std::int32_t kept;
    const char* text;
  } cases[] = {
      {"00", 0, 0, ""},
      {"09", -17, 0, "Usuário pressionou a tecla 'CLEAR'"},
      {"13", -18, 13, "Erro ao iniciar a leitura do cartão"},
      {"14", -6, 14, "O PINPAD não dispõe de leitor de cartões"},
      {"99", -11, 0, ""},
      {"21", -1, 0, "Erro de Leitura da Trilha Magnética"},
      {"98", -1, 0, "Erro na Tarja Magnética"},
      {"50", -1, 50, "Arquivo externo ausente (dll, etc..)"},
      {"37", -1, 37, "Erro Inesperado 37. Entre em contato com a Software Express"},
      {"4x", -1, 51, "Erro ao acessar o PinPad"},
  };
  // All cases run on one started driver, so each also shows that the code and text of the case
  // before are replaced, as "99" does after "14".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    code(kSeMsgPadrao, c.code);
    EXPECT_EQ(send(DrvPINPAD_Mensagem, param("OI")), c.result);
    EXPECT_EQ(errorCode(), c.kept);
    EXPECT_EQ(errorText(), c.text);
  }
}

TEST_F(SecurePadTest, ErrorTextIsCutToTheGivenSizeAndNeedsABuffer) {
  code(kSeMsgPadrao, "09");
  // Records the error whose text the queries below read; asking for the text doesn't clear it.
  send(DrvPINPAD_Mensagem, 0);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(send(DrvPINPAD_TextoErro, param(buffer), 5), 5);
  // Compares six bytes: five of text and the terminator behind them. The buffer therefore needs
  // one byte more than the size given.
  EXPECT_EQ(std::string(buffer, 6), std::string("Usuár", 5) + '\0');
  std::memset(buffer, '#', sizeof buffer);
  // A negative size and a null buffer both answer 0 and write nothing, while size 0 still writes
  // the terminator.
  EXPECT_EQ(send(DrvPINPAD_TextoErro, param(buffer), -1), 0);
  EXPECT_EQ(send(DrvPINPAD_TextoErro, 0, 10), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(send(DrvPINPAD_TextoErro, param(buffer), 0), 0);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(SecurePadTest, PinRequestPassesTrack2AndTheFirstCharactersOfTheTexts) {
  PINPAD_SENHA record{};
  // The byte 4 ends track 2, and only the part before it is passed on.
  const std::string texto =
      "4111111111111111=3012\x04"
      "B4111111111111111^TESTE";
  record.Texto = texto.c_str();
  record.Mensagem = "DIGITE A SENHA NO PINPAD";
  record.Chave = "0112345678901234567890123";
  EXPECT_EQ(send(DrvPINPAD_Senha, param(&record)), 0);
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 0), "4111111111111111=3012");
  // The prompt is cut to 16 characters and the key text below to 20.
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 1), "DIGITE A SENHA N");
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 2), "01123456789012345678");
  // Null texts are empty; the card text is at most 127 characters.
  const std::string longText(200, '5');
  // Without a separator the whole text counts as track 2, and 127 of its 200 characters are
  // passed.
  record.Texto = longText.c_str();
  record.Mensagem = nullptr;
  record.Chave = nullptr;
  EXPECT_EQ(send(DrvPINPAD_Senha, param(&record)), 0);
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 0), std::string(127, '5'));
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 1), "");
  EXPECT_EQ(arg(kSeSolicitaSenhaDedicado, 2), "");
}

TEST_F(SecurePadTest, NullRecordAnswersMinusOneAndCallsNothing) {
  // Taken after the start, so that calls made while opening don't count.
  const std::uint32_t before = sitpin()->seen.total;
  EXPECT_EQ(send(DrvPINPAD_Senha, 0), -1);
  EXPECT_EQ(sitpin()->seen.total, before);
}

TEST_F(SecurePadTest, CaptureHandsItsDataAndLength) {
  struct Case {
    // Two digits of length, then the data. "04abcd" gives 4 and "abcd"; "10abc" gives 3, since the
    // length is limited to what came.
    const char* answer;
    const char* code;
    std::int32_t result;
    std::int32_t length;
    const char* data;
  } cases[] = {
      {"04abcd", "00", 0, 4, "abcd"},
      {"10abc", "00", 0, 3, "abc"},  // the digits promise more than came
      {"", "00", 0, 0, ""},
      {"04abcd", "09", -17, -5, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::strcpy(sitpin()->script.captured, c.answer);
    code(kSeObtemSenha, c.code);
    char saida[64];
    // This text and the -5 below are marks: a failed capture must leave both as they were, while
    // an empty one sets the length to 0 and the text to "".
    std::strcpy(saida, "untouched");
    PINPAD_SENHA record{};
    record.Saida = saida;
    record.Tamanho = -5;
    EXPECT_EQ(send(DrvPINPAD_Senha, param(&record)), c.result);
    EXPECT_EQ(record.Tamanho, c.length);
    EXPECT_STREQ(saida, c.data);
  }
  // With no texts and no Saida the record still means a capture; the length is stored and the data
  // goes nowhere.
  PINPAD_SENHA noOut{};
  code(kSeObtemSenha, "00");
  std::strcpy(sitpin()->script.captured, "02xy");
  EXPECT_EQ(send(DrvPINPAD_Senha, param(&noOut)), 0);
  EXPECT_EQ(noOut.Tamanho, 2);
}

TEST_F(SecurePadTest, ConfirmationMessageAndTracks) {
  EXPECT_EQ(send(DrvPINPAD_Confirma, param("CONFIRMA VALOR?")), 0);
  EXPECT_EQ(arg(kSeSolicitaConf, 0), "CONFIRMA VALOR?");
  // Sending the question must not fetch the answer; the null send below does that.
  EXPECT_EQ(sitpin()->seen.count[kSeObtemConf], 0u);
  code(kSeObtemConf, "09");
  EXPECT_EQ(send(DrvPINPAD_Confirma, 0), -17);

  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("PASSE O CARTAO NO PINPAD")), 0);
  EXPECT_EQ(arg(kSeMsgPadrao, 0), "PASSE O CARTAO N");
  EXPECT_EQ(send(DrvPINPAD_Mensagem, 0), 0);
  EXPECT_EQ(arg(kSeMsgPadrao, 0), "");

  EXPECT_EQ(send(DrvPINPAD_Trilhas, 0), 0);
  // The request passes the mode as text. It is "1" until ModoTrilhas changes it, and the new mode
  // applies from the next request.
  EXPECT_EQ(arg(kSeSolicitaTrilhas, 0), "1");
  EXPECT_EQ(send(DrvPINPAD_ModoTrilhas, 2), 0);
  EXPECT_EQ(send(DrvPINPAD_Trilhas, 0), 0);
  EXPECT_EQ(arg(kSeSolicitaTrilhas, 0), "2");

  char buffer[300];
  EXPECT_EQ(send(DrvPINPAD_Trilhas, param(buffer)), 0);
  EXPECT_STREQ(buffer,
               "4111111111111111=3012\x04"
               "B4111111111111111^TESTE^3012");
  // With no track 1 the separator is left out as well.
  sitpin()->script.track1[0] = '\0';
  EXPECT_EQ(send(DrvPINPAD_Trilhas, param(buffer)), 0);
  EXPECT_STREQ(buffer, "4111111111111111=3012");
  code(kSeObtemTrilha1_2, "13");
  // A failed read must leave the caller's buffer alone.
  std::strcpy(buffer, "kept");
  EXPECT_EQ(send(DrvPINPAD_Trilhas, param(buffer)), -18);
  EXPECT_STREQ(buffer, "kept");
}

TEST_F(SecurePadTest, QueriesAnswerWithoutTheLibrary) {
  std::int32_t value = 0;
  EXPECT_EQ(send(DrvPINPAD_Consulta, param(&value)), 0);
  // UnboundTest gets the same 31 with no library loaded, so the value comes from the driver
  // itself.
  EXPECT_EQ(value, 31);
  EXPECT_EQ(send(DrvPINPAD_Consulta, 0), 0);
  EXPECT_EQ(send(DrvPINPAD_CodigoErro, 0), 0);
  EXPECT_EQ(send(DrvPINPAD_Fecha), 0);
  EXPECT_EQ(sitpin()->seen.count[kSeFinalizar], 1u);
}

// A message handler that closes the driver while the pad call waits.
void closeDriver(void* context) { static_cast<kx::testing::ModuleHost*>(context)->close(); }

TEST_F(SecurePadTest, CloseDuringAPadCallFreesTheLibraryOnlyAfterIt) {
  // The fixture holds this library too, so the state stays readable after the driver lets go. The
  // next test covers the case without that second holder.
  SitpinStandinState* s = sitpin();
  s->script.during = &closeDriver;
  s->script.context = host.get();
  std::memcpy(s->script.code[kSeMsgPadrao], "13", 2);
  // The call completes in a library that is still there, and is mapped.
  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("X")), -18);
  s->script.during = nullptr;
  // Then the driver is closed: unbound until it is opened again.
  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("X")), -1);
  EXPECT_EQ(errorText(), "Módulo de acesso ao PINPAD não pode ser carregado!");
  EXPECT_EQ(send(DrvPINPAD_Abre), 0);
  // The scripted "13" is still in force, because the fixture's reference kept the library and its
  // state loaded while the driver was closed.
  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("X")), -18);
}

TEST_F(SecurePadTest, CloseDuringAPadCallWithNoOtherHolderKeepsTheCodeAlive) {
  // Only the driver holds the library: freeing it inside the call would
  // return into code that is gone.
  host->finish();
  host = std::make_unique<kx::testing::ModuleHost>(checkout->path("securepad.d32"));
  ASSERT_TRUE(host->start("PinPad"));
  // Loaded by hand because sitpin() would hold its reference until TearDown. After the release
  // below, s is valid only as long as the driver keeps the library.
  auto* lib = kx::platform::loadLibrary(checkout->windowsPath("sitpin32.dll").c_str());
  auto get =
      reinterpret_cast<SitpinStandinProc>(kx::platform::libraryProc(lib, kSitpinStandinExport));
  SitpinStandinState* s = get();
  s->script.during = &closeDriver;
  s->script.context = host.get();
  kx::platform::freeLibrary(lib);  // the driver's reference is the last
  EXPECT_EQ(send(DrvPINPAD_Confirma, 0), 0);
  // The close took effect once the first call had returned, so the driver is unbound now. The
  // script isn't touched again, since its library may be unloaded.
  EXPECT_EQ(send(DrvPINPAD_Confirma, 0), -1);
}

// Leaves the start to each test, which picks its own library.
class UnboundTest : public PadTest {};

TEST_F(UnboundTest, WithoutTheLibraryPadCallsAnswerMinusOneAndTheLoadText) {
  KX_SKIP_ON_WINDOWS("the test run's search path holds the staged sitpin32.dll");
  start({.sitpin = "sitpin32", .withLibrary = false});
  EXPECT_EQ(send(DrvPINPAD_Abre), -1);
  for (std::uint32_t m : {DrvPINPAD_Fecha, DrvPINPAD_Senha, DrvPINPAD_Confirma, DrvPINPAD_Mensagem,
                          DrvPINPAD_Trilhas}) {
    EXPECT_EQ(send(m, 0), -1) << m;
  }
  EXPECT_EQ(errorText(), "Módulo de acesso ao PINPAD não pode ser carregado!");
  std::int32_t value = 0;
  // The query and the track mode need no library and succeed even now.
  EXPECT_EQ(send(DrvPINPAD_Consulta, param(&value)), 0);
  EXPECT_EQ(value, 31);
  EXPECT_EQ(send(DrvPINPAD_ModoTrilhas, 2), 0);
}

TEST_F(UnboundTest, ALibraryLackingAnyOfTheNineCallsIsNotBound) {
  for (const char* call : kSitpinCallNames) {
    SCOPED_TRACE(call);
    // Picks the variant folder named after the missing call, such as "sitpin32_no_SEObtemSenha".
    start({.sitpin = std::string("sitpin32_no_") + call});
    EXPECT_EQ(send(DrvPINPAD_Abre), -1);
    EXPECT_EQ(send(DrvPINPAD_Mensagem, param("X")), -1);
    // Unloads this variant before the next one starts. The framework's own TearDown at the end
    // then finds no host and no held library.
    TearDown();
  }
}

}  // namespace
}  // namespace securepad_test
