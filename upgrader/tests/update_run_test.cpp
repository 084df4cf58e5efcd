/*
 * Runs whole updates and checks the installed files, the backup zip, the log and the start of the
 * program. Packages are placed in the server folder; the updater reads the version file, picks the
 * newest package that holds, backs up what it will replace and installs. The version file is read
 * before the search and the search comes before the update, while starting the command needs just
 * the version file. The process tests use a recorded start first and then a real program.
 */
#include <gtest/gtest.h>

#include "kx/platform/file.h"
#include "kx/platform/path.h"
#include "kx/platform/process.h"
#include "kx/platform/profile.h"
#include "kx/testing/process_starts.h"
#include "kx/testing/scoped_env.h"
#include "update_fixture.h"

namespace kx::upgrader::test {
namespace {

using kx::testing::ZipEntry;

class UpdateRun : public UpdateFixture {};

// Two valid packages are on the server and the newer one wins. sub/kxaux32.dll is installed
// without its folder, and novo.dll, which replaces nothing, is absent from the backup.
TEST_F(UpdateRun, InstallsTheNewestPackageWithABackupOfWhatItReplaces) {
  install.write("caixa32.exe", "old caixa");
  install.write("kxaux32.dll", "old aux");
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "caixa 7"}});
  addPackage("kx2w-loja-09.kxp", "loja-09",
             {{"caixa32.exe", "caixa 9"},
              {"sub/kxaux32.dll", "aux 9"},
              {"sub/", ""},
              {"novo.dll", "novo 9"}});
  install.write("loja.ini", "[Opcoes]\r\nVersao=loja-05\r\n");
  // The profile line names an ini file in which the run stores the installed version, replacing
  // loja-05 with loja-09 under Versao.
  EXPECT_EQ(runOnce("profile=" + install.windowsPath("loja.ini") + "\r\n"), "");

  EXPECT_EQ(install.read("caixa32.exe"), "caixa 9");
  EXPECT_EQ(install.read("kxaux32.dll"), "aux 9");
  EXPECT_EQ(install.read("novo.dll"), "novo 9");
  EXPECT_FALSE(install.exists("sub"));
  // The backup holds the replaced files under their bare names: build 1234
  // and release 2.00 name it bkpw-2.0034.zip.
  EXPECT_EQ(backupNames("bkpw-2.0034.zip"),
            (std::vector<std::string>{"caixa32.exe", "kxaux32.dll"}));
  EXPECT_EQ(backupEntry("bkpw-2.0034.zip", "kxaux32.dll"), "old aux");
  EXPECT_TRUE(logged("Backup bem sucedido!"));
  EXPECT_TRUE(logged("Atualização Ok!"));
  EXPECT_TRUE(logged("Aviso: pacote instalado sem verificação de assinatura."));
  char version[32] = {};
  kx::platform::getPrivateProfileString("Opcoes", "Versao", "", version, sizeof version,
                                        install.windowsPath("loja.ini").c_str());
  EXPECT_STREQ(version, "loja-09");
  // Nothing is left in the temporary folder or beside the files.
  EXPECT_TRUE(tmp.names().empty());
  EXPECT_EQ(install.names(), (std::vector<std::string>{"atualiza", "caixa32.exe", "kxaux32.dll",
                                                       "loja.ini", "novo.dll", "versao.txt"}));
  EXPECT_EQ(install.names("atualiza"), (std::vector<std::string>{"bkpw-2.0034.zip"}));
}

// The two exact lists fix the order of log and status. Status carries the main steps, while the
// log adds paths and results; an empty status follows the last step.
TEST_F(UpdateRun, TheLogTellsEveryStepInOrder) {
  install.write("caixa32.exe", "old caixa");
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "caixa 7"}, {"novo.dll", "n"}});
  std::vector<std::string> statuses;
  auto updater = makeUpdater();
  updater->setStatus([&](const std::string& text) { statuses.push_back(text); });
  ASSERT_TRUE(updater->readVersionFile(versionFile()));
  ASSERT_EQ(updater->findPackage(), 1);
  updater->runUpdate();
  const std::string folder = server.windows() + "atualiza\\";
  EXPECT_EQ(logLines, (std::vector<std::string>{
                          "Buscando atualizações...",
                          "Analisando a pasta " + folder + "...",
                          "Analisando kx2w-loja-07.kxp...",
                          "Analisando pacote de atualização...",
                          "Lendo " + folder + "kx2w-loja-07.kxp...",
                          "Aviso: pacote instalado sem verificação de assinatura.",
                          "Testando integridade do pacote...",
                          "Efetuando backup da versão corrente...",
                          "Gravando backup em " + install.windows() + "atualiza\\bkpw-2.0034.zip",
                          "Backup bem sucedido!",
                          "Atualizando a versão atual...",
                          "Atualização Ok!",
                      }));
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Buscando atualizações...",
                          "Analisando pacote de atualização...",
                          "Testando integridade do pacote...",
                          "Efetuando backup da versão corrente...",
                          "Atualizando a versão atual...",
                          "",
                      }));
}

// The fixture sets TZ to UTC, so the machine's time zone does not shift the values. Zip times in
// DOS form count in steps of two seconds, which the even seconds 6 and 58 fit.
TEST_F(UpdateRun, EntryTimesAreKept) {
  addPackage("kx2w-loja-07.kxp", "loja-07",
             {{"a.dll", "a", 2025, 3, 9, 8, 7, 6}, {"b.dll", "b", 2026, 11, 30, 23, 59, 58}});
  ASSERT_EQ(runOnce(), "");
  const struct {
    const char* name;
    int year, month, day, hour, minute, second;
  } cases[] = {{"a.dll", 2025, 3, 9, 8, 7, 6}, {"b.dll", 2026, 11, 30, 23, 59, 58}};
  for (const auto& c : cases) {
    const auto h =
        kx::platform::openFile(install.windowsPath(c.name).c_str(), kx::platform::kAccessRead,
                               kx::platform::kShareRead, kx::platform::Disposition::kOpenExisting);
    kx::platform::CalendarTime time;
    ASSERT_TRUE(kx::platform::fileLastWriteTime(h, &time));
    kx::platform::closeFile(h);
    EXPECT_EQ(time.year, c.year) << c.name;
    EXPECT_EQ(time.month, c.month) << c.name;
    EXPECT_EQ(time.day, c.day) << c.name;
    EXPECT_EQ(time.hour, c.hour) << c.name;
    EXPECT_EQ(time.minute, c.minute) << c.name;
    EXPECT_EQ(time.second, c.second) << c.name;
  }
}

TEST_F(UpdateRun, EntryNamesAreCp437UnlessFlaggedUtf8) {
  // 0xA2 is ó in code page 437, and 0xF3 is the same letter in Windows-1252. The flagged name is
  // UTF-8, where 0xC3 0xAD is í, or 0xED in Windows-1252. Without the flag those two bytes would
  // be read as two separate characters.
  ZipEntry cp437{"relat\xA2rio.txt", "cp437"};
  ZipEntry utf8{"\xC3\xADndice.txt", "utf8"};
  utf8.utf8 = true;
  addPackage("kx2w-loja-07.kxp", "loja-07", {cp437, utf8});
  ASSERT_EQ(runOnce(), "");
  EXPECT_EQ(install.read("relat\xF3rio.txt"), "cp437");  // Windows-1252 names
  EXPECT_EQ(install.read("\xEDndice.txt"), "utf8");
}

TEST_F(UpdateRun, AccentedNamesOfFilesAndFoldersAreReadAndBackedUp) {
  // A Windows user named Usuário has the name in the temporary folder, where
  // the package's zip is opened; an installed file with an accented name goes
  // into the backup zip.
  tmp.makeFolder("Usu\xE1rio");
  // Takes the place of the fixture's TMP until this test ends, so the run works inside the
  // accented folder made above.
  kx::testing::ScopedEnv userTmp("TMP", tmp.nativePath("Usu\xE1rio"));
  install.write("relat\xF3rio.txt", "old report");
  ZipEntry report{"relat\xC3\xB3rio.txt", "new report"};
  report.utf8 = true;
  addPackage("kx2w-loja-07.kxp", "loja-07", {report});
  ASSERT_EQ(runOnce(), "");
  EXPECT_EQ(install.read("relat\xF3rio.txt"), "new report");
  EXPECT_EQ(backupNames("bkpw-2.0034.zip"), (std::vector<std::string>{"relat\xC3\xB3rio.txt"}));
  EXPECT_EQ(backupEntry("bkpw-2.0034.zip", "relat\xC3\xB3rio.txt"), "old report");
}

TEST_F(UpdateRun, NothingInstalledYetWritesNoBackup) {
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"novo.dll", "novo"}});
  // With no installed file to overwrite there is nothing to keep, so the run logs that and goes on
  // to install instead of writing an empty zip.
  EXPECT_EQ(runOnce(), "");
  EXPECT_TRUE(logged("Nenhum módulo será sobreescrito!"));
  EXPECT_TRUE(install.names("atualiza").empty());
  EXPECT_EQ(install.read("novo.dll"), "novo");
}

TEST_F(UpdateRun, AReinstallNeverReplacesWhatTheBackupHolds) {
  install.write("caixa32.exe", "caixa 5");
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "caixa 7"}, {"novo.dll", "n7"}});
  ASSERT_EQ(runOnce(), "");
  // Every start installs the newest package again: the backup keeps the
  // version that was there before the first install.
  logLines.clear();
  // Release and build have not changed, so this run uses the same backup zip. caixa32.exe is
  // already in it and stays "caixa 5", though the folder now holds "caixa 7". novo.dll exists by
  // now and is not yet in the zip, so it is added.
  ASSERT_EQ(runOnce(), "");
  EXPECT_EQ(backupNames("bkpw-2.0034.zip"), (std::vector<std::string>{"caixa32.exe", "novo.dll"}));
  EXPECT_EQ(backupEntry("bkpw-2.0034.zip", "caixa32.exe"), "caixa 5");
  EXPECT_TRUE(logged("O backup já contém caixa32.exe: cópia anterior mantida."));
}

TEST_F(UpdateRun, TheNewestValidPackageIsChosenWhatTheCurrentVersionSays) {
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"a.dll", "9"}});
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"a.dll", "7"}});
  // Newer names that do not hold: a broken package and a bad name.
  kx::testing::PackageOptions broken;
  broken.info.magic = "asg";
  addPackage("kx2w-loja-12.kxp", "loja-12", {{"a.dll", "12"}}, broken);
  server.write("atualiza/kx2w-loja-1.kxp", "x");
  addPackage("kx2w-loja-11-1.kxp", "loja-11", {{"a.dll", "11"}});
  // A folder with a package's name must not be taken for one, though loja-50 would be the newest.
  server.makeFolder("atualiza/kx2w-loja-50.kxp");
  auto updater = makeUpdater();
  // The extra line makes the current version loja-11, above the loja-09 that is chosen: being
  // older than the current version does not rule a package out.
  ASSERT_TRUE(updater->readVersionFile(versionFile("versao=loja-11\r\n")));
  // The result is 1 although loja-07 and loja-09 both hold, so it tells that a package was found,
  // not how many.
  EXPECT_EQ(updater->findPackage(), 1);
  EXPECT_EQ(updater->package().idVersao.text(), "loja-09");
  EXPECT_TRUE(
      logged("Erro na análise de kx2w-loja-12.kxp: Arquivo \"kx2w-loja-12.kxp\" inválido!"));
  EXPECT_TRUE(
      logged("Erro na análise de kx2w-loja-1.kxp: Versao literal \"kx2w-loja-1.kxp\" inválida!"));
  EXPECT_TRUE(logged(
      "Erro na análise de kx2w-loja-11-1.kxp: Versao literal \"kx2w-loja-11-1.kxp\" inválida!"));
  updater->runUpdate();
  EXPECT_EQ(install.read("a.dll"), "9");
}

TEST_F(UpdateRun, NoPackageIsFatalOnlyWhenRun) {
  auto updater = makeUpdater();
  ASSERT_TRUE(updater->readVersionFile(versionFile()));
  // An empty search is reported by 0 and not thrown; runUpdate is what turns it into a fatal
  // error.
  EXPECT_EQ(updater->findPackage(), 0);
  EXPECT_THROW(updater->runUpdate(), FatalError);
  EXPECT_TRUE(logged("Erro fatal: Nenhuma atualização disponível!"));
}

TEST_F(UpdateRun, VersionFileValidity) {
  auto updater = makeUpdater();
  install.write("v1.txt", "CMD=x.exe\r\nVERSAO=\r\n");
  EXPECT_FALSE(updater->readVersionFile(install.windowsPath("v1.txt")));
  // Key names match whatever their case, and a file without cmd is accepted. A build that is not a
  // number reads as 0.
  install.write("v2.txt", "Versao=loja-01\r\nBuild=abc\r\nDirServ=" + server.windows());
  EXPECT_TRUE(updater->readVersionFile(install.windowsPath("v2.txt")));
  EXPECT_EQ(updater->versionFile().build, 0);
  EXPECT_EQ(updater->versionFile().dirserv.back(), '\\');
  EXPECT_FALSE(updater->readVersionFile(install.windowsPath("absent.txt")));
  ASSERT_FALSE(logLines.empty());
  EXPECT_EQ(logLines.back().rfind("Erro na leitura da versão: ", 0), 0u);
}

TEST_F(UpdateRun, TheCommandStartsThroughThePlatform) {
  kx::testing::ProcessStarts starts;
  // Makes the start count as successful without a real program; the recorded command line must be
  // the cmd value unchanged. The second answer, a failed start, brings up the error box.
  starts.answer(kx::testing::ProcessStarts::Answer::kPretend);
  auto updater = makeUpdater();
  ASSERT_TRUE(updater->readVersionFile(versionFile()));
  updater->startCommand();
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].commandLine, "caixa32.exe -c 1");
  EXPECT_TRUE(errorBoxes.empty());

  starts.answer(kx::testing::ProcessStarts::Answer::kFail);
  updater->startCommand();
  EXPECT_EQ(errorBoxes, (std::vector<std::string>{"Falha na carga do módulo caixa32.exe -c 1"}));
}

TEST_F(UpdateRun, TheCommandRunsWithItsArgumentsInAGroupOfItsOwn) {
  // The version file names the program the Windows way; its arguments are
  // split by the Windows rules and reach it as they are, no shell between.
  const std::string record = install.nativePath("record.txt");
  // The quotes keep "dois args" together as one argument, and $HOME;x has to arrive untouched,
  // where a shell would have expanded it and split it at the semicolon.
  const std::string cmd =
      "\"" + kx::platform::windowsForm(KX_FAKECMD) + "\" \"" + record + "\" \"dois args\" $HOME;x";
  auto updater = makeUpdater();
  ASSERT_TRUE(updater->readVersionFile(versionFile("cmd=" + cmd + "\r\n")));
  kx::platform::Process process = updater->startCommandProcess();
  ASSERT_TRUE(process.valid());
  // Starts at 99 so that an exit code that was not filled in cannot pass for 0.
  std::uint32_t code = 99;
  ASSERT_TRUE(process.wait(kx::platform::kWaitForever, &code));
  EXPECT_EQ(code, 0u);
  const std::string lines = install.read("record.txt");
  // The three argv lines are searched for as one piece, so their order and the absence of others
  // between them are checked too.
  EXPECT_NE(lines.find("argv=" + record + "\nargv=dois args\nargv=$HOME;x\n"), std::string::npos)
      << lines;
#ifndef _WIN32
  // (Windows starts it in a new process group too, but the program has no way
  // to tell.)
  EXPECT_NE(lines.find("group=own\n"), std::string::npos) << lines;
#endif
  EXPECT_TRUE(errorBoxes.empty());
}

}  // namespace
}  // namespace kx::upgrader::test
