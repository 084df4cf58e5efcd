// DrvFISCAL_ArquivoNFP through the stand-in swmfd.dll staged beside the
// driver.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/standins/swmfd_standin.h"
#include "kx/testing/temp_folder.h"
#include "st100_fixture.h"

namespace st100drv {
namespace {

using kx::testing::standins::SwmfdStandinState;

// An E01 record: the serial number at 18, the model from 23, the date at 127.
std::string E01(const std::string& model, const std::string& serial = "12345",
                const std::string& date = "20260305") {
  // 3 letters and 15 zeros put the serial at 18, and only a five-character serial brings the model
  // to 23.
  std::string line = "E01" + std::string(15, '0') + serial + model;
  // Fills with blanks up to 127, so the date starts there whatever the model's length; "OUTRO"
  // gets 99 blanks.
  line.resize(127, ' ');
  return line + date + "120000";
}

class FiscalFileTest : public St100Test {
 protected:
  // The maker's files go to the temporary folder's "rfd": a folder of this
  // test's own, as other test programs running beside it make and remove
  // theirs there too.
  kx::testing::TempFolder temp_;
  // Must stay declared after temp_: members are built in order, and this one needs the folder's
  // path.
  kx::testing::ScopedEnv tmp_{"TMP", temp_.native()};

  // The base comes first because stageLibrary copies into the checkout folder.
  void SetUp() override {
    St100Test::SetUp();
    stageLibrary("swmfd/swmfd.dll");
  }
  void TearDown() override {
    St100Test::TearDown();
    // Empty when no COTEPE call came, as in a test whose captures all failed; then there is
    // nothing to remove.
    if (!folder.empty()) std::filesystem::remove_all(folder);
    if (library_ != nullptr) kx::platform::freeLibrary(library_);
  }

  // The copy the test holds is let go first: a library is never written
  // over while it is loaded.
  void unstage() {
    if (library_ != nullptr) kx::platform::freeLibrary(library_);
    library_ = nullptr;
    standin = nullptr;
    // Removing a file that is not there is no error, so the first staging can pass through here
    // too.
    std::filesystem::remove(checkout->path("swmfd.dll"));
  }
  // Leaves a fresh copy loaded and its state reset. A failed ASSERT here returns from this helper
  // only, so the calling code runs on.
  void stageLibrary(const std::string& name) {
    unstage();
    const std::filesystem::path from =
        std::filesystem::path(kx::testing::CheckoutFixture::testModulesFolder()) / name;
    std::filesystem::copy_file(from, checkout->path("swmfd.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    library_ = kx::platform::loadLibrary(checkout->windowsPath("swmfd.dll").c_str());
    ASSERT_NE(library_, nullptr);
    using Control = SwmfdStandinState* (*)();
    auto control = reinterpret_cast<Control>(kx::platform::libraryProc(library_, "SwmfdStandin"));
    // A library without this export leaves `standin` null, as unstage set it; a test that stages
    // one must not touch the state.
    if (control == nullptr) return;
    standin = control();
    *standin = SwmfdStandinState{};
    // The callback below captures nothing, so the fixture reaches it as this pointer.
    standin->context = this;
    standin->during = [](int call, void* context) {
      static_cast<FiscalFileTest*>(context)->asTheMaker(call);
    };
  }

  // What the maker's library does: it needs the port free, and writes the
  // file at the path it was given.
  void asTheMaker(int call) {
    // Once false it stays false: a single call made with COM1 open is enough to fail the check at
    // the end.
    portFreeDuringCalls = portFreeDuringCalls && !com1.isOpen();
    // The captures only check the port; the target path matters for the COTEPE call alone.
    if (call != kx::testing::standins::kSwmfdCotepeCall) return;
    std::string native;
    ASSERT_TRUE(kx::platform::nativePath(standin->target, &native));
    // Learnt from the path the driver chose, for fileIn to read from and TearDown to remove.
    folder = std::filesystem::path(native).parent_path().string();
    // A failing answer leaves no new file, as the error cases expect. The E01 is the second line,
    // so it has to be searched for.
    if (standin->cotepeAnswer == 0 && writeFile) {
      std::ofstream(native, std::ios::binary) << "A00 HEADER\r\n" << e01Line << "\r\nE02 X\r\n";
    }
  }

  // A file that cannot be opened gives an empty text, so a search in it fails the expectation
  // instead of stopping the test.
  std::string fileIn(const std::string& name) const {
    std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Modo 0 asks by date and 1 by reduction, where Reducao 0 means the count the printer holds. The
  // date is the one E01 has by default, 5 March 2026.
  FISCAL_ARQNFP request(std::int32_t modo, std::uint32_t reducao = 0) {
    FISCAL_ARQNFP r{};
    r.Modo = modo;
    r.Reducao = reducao;
    r.Dia = 5;
    r.Mes = 3;
    r.Ano = 2026;
    return r;
  }
  // Takes the request by reference because the driver writes the file's path into its Arquivo.
  std::int32_t make(FISCAL_ARQNFP& r) { return send(DrvFISCAL_ArquivoNFP, param(&r)); }

  SwmfdStandinState* standin = nullptr;
  bool portFreeDuringCalls = true;
  bool writeFile = true;
  // Set before make(): the file is written from it during the COTEPE call.
  std::string e01Line = E01("SWEDA IF ST1000 ");
  std::string folder;

 private:
  void* library_ = nullptr;
};

// The whole path once: port handed over, two captures, the file generated and renamed, then the
// port and operator put back.
TEST_F(FiscalFileTest, ByReductionTheFileIsNamedAfterItsE01) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);  // opened twice by the host
  // Set before the file is made, so that the coupon closed afterwards can show it was kept.
  ASSERT_EQ(send(DrvFISCAL_Operador, param("7"), param("ANA")), 0);
  FISCAL_ARQNFP r = request(1, 0);
  ASSERT_EQ(make(r), 0) << errorText();
  EXPECT_TRUE(portFreeDuringCalls);
  ASSERT_EQ(standin->captures, 2);
  EXPECT_EQ(standin->capture[0].device, 2);
  EXPECT_EQ(standin->capture[1].device, 1);
  EXPECT_EQ(standin->capture[0].flags, 0x4400);
  EXPECT_EQ(standin->capture[0].size, 256);
  EXPECT_EQ(standin->capture[0].timeoutMs, 15000);
  EXPECT_STREQ(standin->cotepeMfd, "MFD0001.BIN");
  EXPECT_STREQ(standin->cotepeMemory, "MF0001.BIN");
  // The reduction count the printer holds, as start and end.
  EXPECT_STREQ(standin->start, "0004");
  EXPECT_STREQ(standin->end, "0004");
  EXPECT_EQ(standin->cotepeLast, 512);
  // After SW come the model's letter, the serial and the date with one base 36 digit each for day,
  // month and year: 5, 3 and Q, which is 26.
  const std::string name = "SWB12345.53Q";
  // Only the end is compared, since the folder before it differs from run to run.
  EXPECT_EQ(std::string(r.Arquivo).substr(std::string(r.Arquivo).size() - name.size()), name);
  EXPECT_NE(fileIn(name).find("E01"), std::string::npos);
  // The library's own name must be gone: the file was renamed, not copied.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "SWAFINAL.TXT"));
  // The port is back as the host left it: two closes to close it, the
  // operator kept.
  EXPECT_TRUE(com1.isOpen());
  // A whole sale proves that the reopened port really talks to the printer.
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("A", "1", 1, 1.00, 'F')), 0);
  HostSale sale(1.00, 0, {{0, 0, "", 1.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_NE(requestsOf(7).back().find("OP:7"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(FiscalFileTest, RangeByDateAndByGivenReduction) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP byDate = request(0);
  ASSERT_EQ(make(byDate), 0) << errorText();
  // Day and month are padded to two digits, and a single date serves as both start and end.
  EXPECT_STREQ(standin->start, "05032026");
  EXPECT_STREQ(standin->end, "05032026");
  FISCAL_ARQNFP given = request(1, 17);
  ASSERT_EQ(make(given), 0) << errorText();
  // A given reduction replaces the printer's count and is padded to four digits.
  EXPECT_STREQ(standin->start, "0017");
}

TEST_F(FiscalFileTest, ModelLetters) {
  ASSERT_EQ(abre(), 0);
  // ST100 is the beginning of ST1000, and ST200 of ST2000, so a match on the shorter name alone
  // would give the wrong letter. Case does not count, and an unknown model gets the same 'A' as
  // ST100.
  const std::pair<const char*, char> cases[] = {
      {"SWEDA IF ST100 ", 'A'}, {"sweda if st1000 ", 'B'}, {"IF ST200 ", 'C'}, {"IF ST120 ", 'D'},
      {"IF ST2000 ", 'E'},      {"IF ST2500 ", 'F'},       {"OUTRO", 'A'}};
  for (const auto& [model, letter] : cases) {
    SCOPED_TRACE(model);
    e01Line = E01(model, "00077", "20251231");
    FISCAL_ARQNFP r = request(1, 3);
    ASSERT_EQ(make(r), 0) << errorText();
    // The serial keeps its zeros. 31 December 2025 becomes V, C and P: 31, 12 and 25 in base 36.
    const std::string expected = std::string("SW") + letter + "00077.VCP";
    EXPECT_NE(std::string(r.Arquivo).find(expected), std::string::npos) << r.Arquivo;
  }
}

// An earlier file of the same name is replaced in one step.
TEST_F(FiscalFileTest, AnEarlierFileOfTheNameIsReplaced) {
  ASSERT_EQ(abre(), 0);
  FISCAL_ARQNFP first = request(1, 3);
  ASSERT_EQ(make(first), 0) << errorText();
  // The addition comes after the date and time, from 141 on, so the name stays the same and only
  // the content differs.
  e01Line = E01("SWEDA IF ST1000 ") + "SEGUNDO";
  FISCAL_ARQNFP second = request(1, 3);
  ASSERT_EQ(make(second), 0) << errorText();
  EXPECT_NE(fileIn("SWB12345.53Q").find("SEGUNDO"), std::string::npos);
}

TEST_F(FiscalFileTest, EachAnswerOfTheLibraryGivesItsText) {
  ASSERT_EQ(abre(), 0);
  // The answers stand in the order of the calls, 0 being success. Captures and COTEPE number their
  // errors differently: 2 is a write failure in the first and an invalid date in the second.
  // Numbers without a text of their own, 9 and 4 here, appear in a general one.
  struct Case {
    std::int16_t memory, mfd, cotepe;
    const char* text;
  } cases[] = {
      {1, 0, 0, "Falha na abertura do arquivo de saída!"},
      {2, 0, 0, "Falha na gravação!"},
      {3, 0, 0, "Falha de de comunicação com o ECF (timeout)!"},
      {4, 0, 0, "Falha na criação da instancia!"},
      {5, 0, 0, "ECF off-line ou não detectado!"},
      {-2, 0, 0, "Executando em segundo plano!"},
      {-1, 0, 0, "Processo interrompido pela aplicação!"},
      {9, 0, 0, "Erro na captura 9"},
      {0, 5, 0, "ECF off-line ou não detectado!"},
      {0, 0, 2, "Data inválida!"},
      {0, 0, 3, "Faixa inválida!"},
      {0, 0, 7, "Falha na abertura do arquivo de origem!"},
      {0, 0, 10, "Falha na abertura do arquivo de saída!"},
      {0, 0, 4, "Erro na geração 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    standin->memoryAnswer = c.memory;
    standin->mfdAnswer = c.mfd;
    standin->cotepeAnswer = c.cotepe;
    FISCAL_ARQNFP r = request(1, 3);
    EXPECT_EQ(make(r), DRVRET_ERRO);
    EXPECT_EQ(errorText(), std::string("Erro Sweda 10005: ") + c.text);
    // The port comes back after a failure too, which also lets the next case run without another
    // open.
    EXPECT_TRUE(com1.isOpen());
  }
}

TEST_F(FiscalFileTest, AFileWithoutAUsableE01IsAFailure) {
  ASSERT_EQ(abre(), 0);
  // One text has no E01 at all; the other starts like one but ends long before the date at 127.
  for (const std::string& line : {std::string("E02 NADA"), std::string("E01 CURTO")}) {
    SCOPED_TRACE(line);
    e01Line = line;
    FISCAL_ARQNFP r = request(1, 3);
    EXPECT_EQ(make(r), DRVRET_ERRO);
    EXPECT_EQ(errorText(), "Erro Sweda 10005: Registro E01 não encontrado no arquivo gerado!");
    // The file stays as the library wrote it, named by Arquivo.
    EXPECT_NE(std::string(r.Arquivo).find("SWAFINAL.TXT"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "SWAFINAL.TXT"));
  }
}

TEST_F(FiscalFileTest, MissingLibraryOrCalls) {
  ASSERT_EQ(abre(), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"swmfd_no_SWEDA_CapturarDispositivo/swmfd.dll",
       "Módulo do fabricante desatualizado ou inválido!"},
      {"swmfd_no_SWEDA_ArquivoEletronicoCOTEPE/swmfd.dll",
       "Módulo do fabricante desatualizado ou inválido!"},
      {nullptr, "Módulo SWMFD.DLL do fabricante não encontrado!"}};
  // The file changes between requests while the port stays open, so the driver has to look for the
  // library again each time.
  for (const auto& [library, text] : cases) {
    SCOPED_TRACE(text);
    if (library != nullptr) {
      stageLibrary(library);
    } else {
      unstage();
    }
    FISCAL_ARQNFP r = request(1, 3);
    EXPECT_EQ(make(r), DRVRET_ERRO);
    EXPECT_EQ(errorText(), std::string("Erro Sweda 10005: ") + text);
    EXPECT_TRUE(com1.isOpen());
  }
}

}  // namespace
}  // namespace st100drv
