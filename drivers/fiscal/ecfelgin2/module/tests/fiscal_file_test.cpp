// DrvFISCAL_ArquivoNFP through the stand-in elgin.dll staged beside the
// driver.
#include <filesystem>
#include <fstream>

#include "elgin_fixture.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/standins/elgin_standin.h"
#include "kx/testing/temp_folder.h"

namespace elgindrv {
namespace {

using kx::testing::standins::ElginStandinState;

class FiscalFileTest : public ElginTest {
 protected:
  // The maker's files go to the temporary folder's "rfd": a folder of this
  // test's own, as other test programs running beside it make and remove
  // theirs there too.
  kx::testing::TempFolder temp_;
  // Declared after temp_, whose path it takes, and so also destroyed before that folder.
  kx::testing::ScopedEnv tmp_{"TMP", temp_.native()};

  void SetUp() override {
    // The base goes first: it makes the checkout folder that the library is copied into.
    ElginTest::SetUp();
    stageLibrary("elgin/elgin.dll");
  }
  void TearDown() override {
    // The driver is finished before the test gives up its own hold on the library. library_ stays
    // null where no library was loaded by the test.
    ElginTest::TearDown();
    if (library_ != nullptr) kx::platform::freeLibrary(library_);
  }

  void stageLibrary(const std::string& name) {
    const std::filesystem::path from =
        std::filesystem::path(kx::testing::CheckoutFixture::testModulesFolder()) / name;
    std::filesystem::copy_file(from, checkout->path("elgin.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    // Loaded from the very path the driver uses, so that both work with one copy and `standin`
    // points to the state the driver's call sees.
    library_ = kx::platform::loadLibrary(checkout->windowsPath("elgin.dll").c_str());
    ASSERT_NE(library_, nullptr);
    using Control = ElginStandinState* (*)();
    auto control = reinterpret_cast<Control>(kx::platform::libraryProc(library_, "ElginStandin"));
    ASSERT_NE(control, nullptr);
    standin = control();
    *standin = ElginStandinState{};
    // The callback captures nothing, so the test object reaches it through this pointer.
    standin->context = this;
    standin->during = [](const char* reduction, void* context) {
      static_cast<FiscalFileTest*>(context)->asTheMaker(reduction);
    };
  }

  // What the maker's library does: the port must be free, elgin.ini says
  // where the file goes.
  void asTheMaker(const char* reduction) {
    // Taken during the call, because by the time the driver answers it has opened the port again.
    portFreeDuringCall = !com1.isOpen();
    const std::string ini = checkout->readFile("elgin.ini");
    const std::size_t at = ini.find("PathRFD=");
    ASSERT_NE(at, std::string::npos);
    // 8 is the length of "PathRFD="; the value runs to the end of its line.
    const std::string windows = ini.substr(at + 8, ini.find_first_of("\r\n", at) - at - 8);
    std::string native;
    ASSERT_TRUE(kx::platform::nativePath(windows.c_str(), &native));
    rfdFolder = native;
    // Four characters after "Porta=" are enough for COM1 to COM9, which covers the ports used
    // here.
    portInIni = ini.substr(ini.find("Porta=") + 6, 4);
    if (writeFile) std::ofstream(native + "/MFD" + reduction + ".txt") << "RFD";
  }

  // Modo 1 asks for the file of one reduction, Modo 0 for a period, which the driver refuses. The
  // rest of the record is zero.
  FISCAL_ARQNFP request(std::int32_t modo, std::uint32_t reducao) {
    FISCAL_ARQNFP r{};
    r.Modo = modo;
    r.Reducao = reducao;
    return r;
  }

  ElginStandinState* standin = nullptr;
  bool portFreeDuringCall = false;
  bool writeFile = true;
  std::string rfdFolder;
  std::string portInIni;

 private:
  void* library_ = nullptr;
};

TEST_F(FiscalFileTest, TheMakersLibraryWritesTheFileOfTheReduction) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);  // opened twice by the host
  // Reduction 0 stands for the printer's current one, and the library gets the last four digits of
  // its number: 12345 becomes "2345".
  simulator.setInteger("CRZ", 12345);
  FISCAL_ARQNFP r = request(1, 0);
  ASSERT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), 0) << errorText();
  EXPECT_STREQ(standin->reduction, "2345");
  EXPECT_TRUE(portFreeDuringCall);
  EXPECT_EQ(portInIni, "COM1");
  EXPECT_NE(std::string(r.Arquivo).find("MFD2345.txt"), std::string::npos) << r.Arquivo;
  // The port is back as the host left it: two closes to close it.
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(FiscalFileTest, AnOlderFileInTheFolderIsNotThisReductionsFile) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP first = request(1, 7);
  ASSERT_EQ(send(DrvFISCAL_ArquivoNFP, param(&first)), 0) << errorText();
  // The library now answers as before but writes nothing. The driver has to look for a file of
  // reduction 8 and may not settle for the good answer or for the file of 7.
  writeFile = false;
  FISCAL_ARQNFP second = request(1, 8);
  EXPECT_EQ(send(DrvFISCAL_ArquivoNFP, param(&second)), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Nenhum arquivo gerado pelo fabricante!");
  std::filesystem::remove_all(rfdFolder);
}

TEST_F(FiscalFileTest, EachAnswerOfTheLibraryGivesItsText) {
  ASSERT_EQ(abre(), 0);
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "Falha de comunicação com a impressora!"},
      {-50, "Número de série inválido!"},
      {-6, "Impressora não está pronta para operação!"},
      {-5, "Erro no acesso a porta de comunicação!"},
      {-4, "Arquivo elgin.ini não pode ser acessado!"},
      {-9, "Erro indeterminado -9"}};
  // Known answers have a text of their own; -9 has none and shows the general text with its
  // number.
  for (const auto& [answer, text] : cases) {
    standin->answer = answer;
    FISCAL_ARQNFP r = request(1, 3);
    EXPECT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), DRVRET_ERRO);
    EXPECT_EQ(errorText(), text);
    // The port comes back after a failed call as well, so the next round can start from an open
    // driver.
    EXPECT_TRUE(com1.isOpen());
  }
  FISCAL_ARQNFP byDate = request(0, 0);
  EXPECT_EQ(send(DrvFISCAL_ArquivoNFP, param(&byDate)), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Emissão por período não suportado!");
  std::filesystem::remove_all(rfdFolder);
}

TEST_F(FiscalFileTest, AChangedPortReachesElginIni) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP r = request(1, 1);
  ASSERT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), 0) << errorText();
  EXPECT_EQ(portInIni, "COM1");
  // The port is closed first so that the next opening takes its settings from the changed file.
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  // Another port in the settings: the next file is made on it.
  kx::testing::FakeSerialPort com2{2};
  // The second printer sits directly on com2, without the damaging line. Both are local, so the
  // port has to be closed before the test ends.
  sim::Simulator second(com2);
  std::string ini = checkout->readFile("korvanix.ini");
  // The colon keeps the match on the port setting, and old and new text are equally long.
  ini.replace(ini.find("COM1:"), 5, "COM2:");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the driver opens. Binary mode keeps its line ends unchanged.
  std::ofstream(checkout->path("korvanix.ini"), std::ios::binary) << ini;
  ASSERT_EQ(abre(), 0) << errorText();
  FISCAL_ARQNFP again = request(1, 2);
  ASSERT_EQ(send(DrvFISCAL_ArquivoNFP, param(&again)), 0) << errorText();
  EXPECT_EQ(portInIni, "COM2");
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  std::filesystem::remove_all(rfdFolder);
}

// The maker's library had the port: until the host opens the driver again
// a command is sent once, then three times as before.
TEST_F(FiscalFileTest, AfterTheFileACommandHasOneTryUntilTheNextOpening) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP r = request(1, 4);
  ASSERT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), 0) << errorText();
  // Counts requests as they reached the printer, repeats included, so it gives the number of
  // tries.
  const auto readingsSent = [this] {
    std::size_t n = 0;
    for (const sim::Request& q : simulator.requests()) n += q.name == "EmiteLeituraX" ? 1 : 0;
    return n;
  };
  simulator.inject({sim::FaultKind::kReplyLost, "EmiteLeituraX", 0, 1});
  // With a single try, one lost reply is enough to fail the command.
  EXPECT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
  EXPECT_EQ(readingsSent(), 1u);
  EXPECT_EQ(errorText(), "Falha de comunicação com a impressora");

  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  ASSERT_EQ(abre(), 0);
  simulator.inject({sim::FaultKind::kReplyLost, "EmiteLeituraX", 0, 1});
  EXPECT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  // The lost one and its own request again, which the printer answers.
  EXPECT_EQ(readingsSent(), 3u);
  std::filesystem::remove_all(rfdFolder);
}

class NoCallTest : public FiscalFileTest {
 protected:
  // Skips FiscalFileTest::SetUp on purpose: this library is only copied, not loaded by the test,
  // so `standin` stays null and must not be used in these tests.
  void SetUp() override {
    ElginTest::SetUp();
    stageLibraryWithoutCall();
  }
  void stageLibraryWithoutCall() {
    const std::filesystem::path from =
        std::filesystem::path(kx::testing::CheckoutFixture::testModulesFolder()) /
        "elgin_no_RFD_ConvertedaMFD/elgin.dll";
    std::filesystem::copy_file(from, checkout->path("elgin.dll"));
  }
};

TEST_F(NoCallTest, ALibraryWithoutTheCallIsRefused) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP r = request(1, 3);
  EXPECT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), DRVRET_ERRO);
  // The library is there but lacks the entry the driver needs, which has its own text, apart from
  // the one for a missing library.
  EXPECT_EQ(errorText(), "Módulo do fabricante desatualizado ou inválido!");
}

// Uses the base fixture, which stages the driver alone, so there is no elgin.dll beside it.
TEST_F(ElginTest, WithoutTheLibraryTheFileCannotBeMade) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP r{};
  r.Modo = 1;
  EXPECT_EQ(send(DrvFISCAL_ArquivoNFP, param(&r)), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Módulo ELGIN.DLL do fabricante não encontrado!");
  // The refusal must not cost the host its open port.
  EXPECT_TRUE(com1.isOpen());
}

}  // namespace
}  // namespace elgindrv
