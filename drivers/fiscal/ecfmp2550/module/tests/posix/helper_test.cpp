// DrvFISCAL_ExecutaFiscal with the kxfiscal.exe stand-in beside the module:
// param.txt as the program sees it, its answer, and no key left in the file
// after any run. POSIX only: the file modes and the program's start.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "../mp2550_fixture.h"
#include "kx/platform/process.h"
#include "kx/testing/process_starts.h"

namespace mp2550drv {
namespace {

constexpr const char* kPrivate = "PRIVATE0123456789ABCDEF";

class HelperTest : public OpenDayTest {
 protected:
  void SetUp() override {
    OpenDayTest::SetUp();
    std::filesystem::copy_file(KX_KXFISCAL_STANDIN, checkout->path("kxfiscal.exe"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(abre(), 0) << errorText();
    // Function 7 lays three texts over the same record instead of its named fields: the public
    // exponent at byte 4, the private exponent at 44 and the modulus at 304. The driver keeps
    // them, since the later records carry no keys and the program still gets them.
    FISCAL_EXECUTAFISCAL keys{};
    keys.Funcao = 7;
    auto* bytes = reinterpret_cast<char*>(&keys);
    std::strcpy(bytes + 4, "65537");
    std::strcpy(bytes + 44, kPrivate);
    std::strcpy(bytes + 304, "MODULUS");
    ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&keys)), 0);
    EXPECT_FALSE(checkout->exists("param.txt")) << "function 7 writes nothing";
  }
  // Only the function number varies between callers. The other values are fixed because
  // Function6RunsWithTheKeysInOrder compares them as literal text.
  FISCAL_EXECUTAFISCAL record(std::int32_t funcao) {
    FISCAL_EXECUTAFISCAL r{};
    r.Funcao = funcao;
    r.Opcoes = 1;
    std::strcpy(r.DirGravacao, "C:\\ARQ");
    std::strcpy(r.NomeArqGerado, "SAIDA.TXT");
    r.DataInicial = {2026, 12, 1};
    r.DataFinal = {2026, 12, 17};
    r.ContInicial = 1;
    r.ContFinal = 9;
    std::strcpy(r.RazaoSocial, "MERCADO KORVANIX LTDA");
    std::strcpy(r.Endereco, "RUA UM, 1");
    return r;
  }
  void mode(const char* m) { checkout->writeFile("kxfiscal.mode", m); }
  std::string paramFile() const { return checkout->readFile("param.txt"); }
};

TEST_F(HelperTest, Function6RunsWithTheKeysInOrder) {
  FISCAL_EXECUTAFISCAL r = record(6);
  ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), 0) << errorText();
  const std::string seen = checkout->readFile("kxfiscal.seen");
  // The dates go out as eight digits, so {2026, 12, 1} becomes 20261201. ModeloECF and the three
  // key lines are not in the record: the driver adds them, the keys from the call in SetUp.
  EXPECT_EQ(seen,
            "Funcao=6\r\nOpcoes=1\r\nDirGravacao=C:\\ARQ\r\nNomeArqGerado=SAIDA.TXT\r\n"
            "DataInicial=20261201\r\nDataFinal=20261217\r\nContInicial=1\r\nContFinal=9\r\n"
            "RazaoSocial=MERCADO KORVANIX LTDA\r\nEndereco=RUA UM, 1\r\nModeloECF=1\r\n"
            "ExpoentePublico=65537\r\nExpoentePrivado=" +
                std::string(kPrivate) + "\r\nModulo=MODULUS\r\n");
  // The record carries the answer too: NomeArqGerado went in as SAIDA.TXT and comes back with the
  // name the program gave.
  EXPECT_STREQ(r.NomeArqGerado, "ARQ6.TXT");
  EXPECT_STREQ(r.Retorno, "Retorno da funcao 6\n");
  EXPECT_EQ(paramFile(), "");
  // The port is back and still counted as the host opened it.
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

TEST_F(HelperTest, ParamFileIsTheOwnersOnly) {
  mode("crash");
  FISCAL_EXECUTAFISCAL r = record(3);
  // The result is left unchecked here, as the crashed case of NoKeyLeftBehind covers it. Only the
  // file that remains matters.
  send(DrvFISCAL_ExecutaFiscal, param(&r));
  struct stat st {};
  ASSERT_EQ(stat(checkout->path("param.txt").c_str(), &st), 0);
  // The mask drops the file type bits. 0600 is reading and writing for the owner alone, needed
  // because the keys stand in this file as readable text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Whatever the program did, no key stays in param.txt.
struct RunCase {
  // Becomes the ending of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* mode;
  bool missing;
  std::int32_t result;
};

class HelperRunTest : public HelperTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(HelperRunTest, NoKeyLeftBehind) {
  const RunCase& c = GetParam();
  mode(c.mode);
  // SetUp has already copied the program in, so the missing case takes it away again. The mode
  // written above then has no reader.
  if (c.missing) std::filesystem::remove(checkout->path("kxfiscal.exe"));
  FISCAL_EXECUTAFISCAL r = record(3);
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), c.result);
  EXPECT_EQ(paramFile().find(kPrivate), std::string::npos);
  // Stricter than the check before it, which names the leak of a key: this one fails on any
  // leftover text.
  EXPECT_EQ(paramFile(), "");
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO) << "the port is open again";
}

INSTANTIATE_TEST_SUITE_P(Modes, HelperRunTest,
                         ::testing::Values(RunCase{"ok", "ok", false, 0},
                                           RunCase{"failed", "fail", false, -1},
                                           RunCase{"crashed", "crash", false, -1},
                                           RunCase{"missing", "ok", true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelperTest, ErrorAnswerIsAFailureWithItsText) {
  mode("fail");
  FISCAL_EXECUTAFISCAL r = record(3);
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), -1);
  EXPECT_EQ(errorText(), "Falha simulada do programa");
}

TEST_F(HelperTest, GeneratedNameIsCutTo255) {
  mode("long");
  FISCAL_EXECUTAFISCAL r = record(3);
  // Filled so that any write by the driver would show in the first byte.
  std::memset(r.Retorno, 'x', sizeof r.Retorno);
  ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), 0);
  // strnlen stops at the field's size, so a name without its zero byte cannot lead the test past
  // the field.
  EXPECT_EQ(strnlen(r.NomeArqGerado, sizeof r.NomeArqGerado), 255u);
  EXPECT_EQ(r.Retorno[0], 'x') << "Retorno is function 6's only";
}

TEST_F(HelperTest, LineEndsInHostTextsAreRefused) {
  FISCAL_EXECUTAFISCAL r = record(3);
  // param.txt holds one name=value pair a line, so this text would add an ExpoentePrivado line of
  // its own. The refusal comes before the program starts, which is why kxfiscal.seen must not
  // exist.
  std::strcpy(r.RazaoSocial, "MERCADO\nExpoentePrivado=X");
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), -12);
  EXPECT_FALSE(checkout->exists("kxfiscal.seen"));
  FISCAL_EXECUTAFISCAL keys{};
  keys.Funcao = 7;
  // A lone CR is refused as well, and already when the keys are handed over.
  std::strcpy(reinterpret_cast<char*>(&keys) + 44, "A\rB");
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&keys)), -12);
}

TEST_F(HelperTest, KeysAreReadNoFurtherThanTheirPlace) {
  FISCAL_EXECUTAFISCAL keys{};
  keys.Funcao = 7;
  auto* bytes = reinterpret_cast<char*>(&keys);
  // The 40 letters fill bytes 4 to 43 with no zero byte. A read that went on to the next zero
  // would take the Q at 44 too and give 41 characters.
  std::memset(bytes + 4, 'P', 40);  // runs into the private exponent's place
  std::strcpy(bytes + 44, "Q");
  std::memset(bytes + 304, 'M', sizeof keys - 304);  // no end at all
  ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&keys)), 0);
  FISCAL_EXECUTAFISCAL r = record(3);
  ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), 0) << errorText();
  const std::string seen = checkout->readFile("kxfiscal.seen");
  EXPECT_NE(seen.find("ExpoentePublico=" + std::string(40, 'P') + "\r\n"), std::string::npos);
  EXPECT_NE(seen.find("ExpoentePrivado=Q\r\n"), std::string::npos);
  EXPECT_NE(seen.find("Modulo=" + std::string(sizeof keys - 304, 'M') + "\r\n"), std::string::npos);
}

TEST_F(HelperTest, ProgramAndFileAreQuoted) {
  kx::testing::ProcessStarts starts;
  starts.answer(kx::testing::ProcessStarts::Answer::kFail);
  FISCAL_EXECUTAFISCAL r = record(3);
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), -1);
  ASSERT_EQ(starts.starts().size(), 1u);
  const auto args = kx::platform::splitCommandLine(starts.starts()[0].commandLine);
  // A path with a blank in it would split into more than two arguments if it were not quoted.
  ASSERT_EQ(args.size(), 2u) << starts.starts()[0].commandLine;
  EXPECT_NE(args[0].find("kxfiscal.exe"), std::string::npos);
  EXPECT_NE(args[1].find("param.txt"), std::string::npos);
  EXPECT_EQ(paramFile(), "");
}

TEST_F(HelperTest, ClosedPortStaysClosed) {
  // The host closed the port itself, so the run must not leave it open as a side effect.
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  FISCAL_EXECUTAFISCAL r = record(3);
  ASSERT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), 0) << errorText();
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(HelperTest, FailedReopenIsReported) {
  // Set after SetUp opened the port, so the opening it spoils is the one that follows the
  // program's run.
  com1.setOpenError(5);
  FISCAL_EXECUTAFISCAL r = record(3);
  EXPECT_EQ(send(DrvFISCAL_ExecutaFiscal, param(&r)), -15);
  com1.setOpenError(0);
  EXPECT_EQ(abre(), 0) << "a new opening finds the port";
}

}  // namespace
}  // namespace mp2550drv
