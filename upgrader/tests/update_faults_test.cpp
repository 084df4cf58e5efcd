/*
 * Puts bad packages, limits, file faults and signature problems in the way of an update and checks
 * what is refused and what stays as it was. A test places packages in the server folder, runs the
 * search and then the update, and compares the fatal error's text, the log and the folders'
 * contents. File faults are set at a chosen moment, by a status callback or between search and
 * run, so that the earlier steps go through. The signature tests start from the same installed
 * files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kx/platform/fs.h"
#include "kx/testing/file_faults.h"
#include "kxp_signer.h"
#include "update_fixture.h"

namespace kx::upgrader::test {
namespace {

using kx::testing::ZipEntry;

// Starts each test with two installed files whose old text shows whether anything was replaced.
class UpdateFaults : public UpdateFixture {
 protected:
  void SetUp() override {
    install.write("caixa32.exe", "old caixa");
    install.write("kxaux32.dll", "old aux");
  }
  // Every file as it was, no backup written, nothing left behind.
  void expectNothingInstalled(const std::string& what) {
    EXPECT_EQ(install.read("caixa32.exe"), "old caixa") << what;
    EXPECT_EQ(install.read("kxaux32.dll"), "old aux") << what;
    // versao.txt is part of the exact list below, so the version file must have been written
    // before this is called. The atualiza folder may exist or not, but it has to be empty: a test
    // that made a backup must delete it first.
    std::vector<std::string> names = install.names();
    std::erase(names, "atualiza");
    EXPECT_EQ(names, (std::vector<std::string>{"caixa32.exe", "kxaux32.dll", "versao.txt"}))
        << what;
    if (install.exists("atualiza")) {
      EXPECT_TRUE(install.names("atualiza").empty()) << what;
    }
    EXPECT_TRUE(tmp.names().empty()) << what;
  }
};

TEST_F(UpdateFaults, InconsistentZipsInstallNothing) {
  // The first entry is good in each case, so installing entry by entry would replace caixa32.exe
  // before the bad entry is met. The trailing flags of ZipEntry mark a wrong CRC and then
  // encryption. "flatten alike" holds a/kxaux32.dll and b/KXAUX32.DLL, which become the same file
  // once folders are dropped and case is ignored.
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
  } cases[] = {
      {"bad CRC", {{"caixa32.exe", "new"}, {"kxaux32.dll", "new aux", 2026, 1, 1, 0, 0, 0, true}}},
      {"encrypted",
       {{"caixa32.exe", "new"}, {"kxaux32.dll", "new aux", 2026, 1, 1, 0, 0, 0, false, true}}},
      {"dot dot", {{"caixa32.exe", "new"}, {"../kxaux32.dll", "new aux"}}},
      {"colon", {{"caixa32.exe", "new"}, {"c:kxaux32.dll", "new aux"}}},
      {"device", {{"caixa32.exe", "new"}, {"sub/NUL.txt", "new aux"}}},
      {"flatten alike", {{"caixa32.exe", "new"}, {"a/kxaux32.dll", "1"}, {"b/KXAUX32.DLL", "2"}}},
      {"duplicate", {{"caixa32.exe", "new"}, {"caixa32.exe", "again"}}},
  };
  for (const auto& c : cases) {
    server.write("atualiza/kx2w-loja-07.kxp", "");
    addPackage("kx2w-loja-07.kxp", "loja-07", c.entries);
    EXPECT_EQ(runOnce(), "Pacote de dados incosistente!") << c.what;
    expectNothingInstalled(c.what);
  }
}

TEST_F(UpdateFaults, PackagesPastTheLimitsAreRefusedWithTheReasonLogged) {
  settings.limits.maxEntries = 3;
  settings.limits.maxMegabytes = 1;
  // Exactly 1 MB, 1048576 bytes, is allowed; with the one byte of "n" the total is 1048577 and is
  // refused. Folder entries do not count as files, so the "3 entries" case has four zip entries
  // and still installs.
  const std::string mega(1u << 20, 'x');
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* reason;  // nullptr: installs
  } cases[] = {
      {"3 entries", {{"caixa32.exe", "n"}, {"a.dll", "a"}, {"sub/", ""}, {"b.dll", "b"}}, nullptr},
      {"4 entries",
       {{"caixa32.exe", "n"}, {"a.dll", "a"}, {"b.dll", "b"}, {"c.dll", "c"}},
       "Pacote recusado: mais de 3 arquivos (MaxArquivos, seção [Limites] de upgrader32.ini)."},
      {"1 MB", {{"caixa32.exe", mega}}, nullptr},
      {"1 MB and a byte",
       {{"caixa32.exe", "n"}, {"a.dll", mega}},
       "Pacote recusado: conteúdo maior que 1 MB (MaxMegabytes, seção [Limites] de "
       "upgrader32.ini)."},
  };
  for (const auto& c : cases) {
    install.write("caixa32.exe", "old caixa");
    // Removes what an earlier case installed, its backup included; otherwise
    // expectNothingInstalled would find those files in a later case that is refused.
    for (const char* name : {"a.dll", "b.dll", "atualiza/bkpw-2.0034.zip"}) {
      kx::platform::deleteFile(install.windowsPath(name).c_str());
    }
    logLines.clear();
    addPackage("kx2w-loja-07.kxp", "loja-07", c.entries);
    if (c.reason == nullptr) {
      EXPECT_EQ(runOnce(), "") << c.what;
      EXPECT_NE(install.read("caixa32.exe"), "old caixa") << c.what;
      continue;
    }
    EXPECT_EQ(runOnce(), "Pacote de dados incosistente!") << c.what;
    EXPECT_TRUE(logged(c.reason)) << c.what;
    expectNothingInstalled(c.what);
  }
}

TEST_F(UpdateFaults, APackageFileLargerThanAnyZipWithinTheLimitsIsNotRead) {
  settings.limits.maxEntries = 1;
  settings.limits.maxMegabytes = 1;
  // Entries past the limit make the zip larger than the expanded bound allows.
  std::vector<ZipEntry> entries;
  // Three times 600000 is 1800000 bytes, well over the 1 MB limit. The case depends on the entries
  // being stored without much compression, as the check is on the size of the package file.
  for (int i = 0; i < 3; ++i)
    entries.push_back({"m" + std::to_string(i) + ".dll", std::string(600000, 'x')});
  addPackage("kx2w-loja-09.kxp", "loja-09", entries);
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "seven"}});
  // Refusing the newer loja-09 is logged and does not end the search, which still comes to
  // loja-07.
  EXPECT_EQ(runOnce(), "");
  EXPECT_TRUE(
      logged("Erro na análise de kx2w-loja-09.kxp: Arquivo \"kx2w-loja-09.kxp\" maior que o "
             "limite de 1 MB (MaxMegabytes, seção [Limites] de upgrader32.ini)!"));
  EXPECT_EQ(install.read("caixa32.exe"), "seven");
}

TEST_F(UpdateFaults, TheLimitsComeFromUpgrader32Ini) {
  // A value has to be a number as a whole: "12x" gives the default 512, not 12. A file without the
  // section leaves 2000 files and 512 MB.
  const struct {
    const char* text;
    std::uint64_t entries, megabytes;
  } cases[] = {
      {"", 2000, 512},
      {"[Limites]\r\nMaxArquivos=20000\r\nMaxMegabytes=40\r\n", 20000, 40},
      // Anything but a positive number keeps the default.
      {"[Limites]\r\nMaxArquivos=0\r\nMaxMegabytes=muito\r\n", 2000, 512},
      {"[Limites]\r\nMaxArquivos=-5\r\nMaxMegabytes=12x\r\n", 2000, 512},
  };
  for (const auto& c : cases) {
    install.write("upgrader32.ini", c.text);
    const UpdaterSettings read = UpdaterSettings::fromIni(install.windowsPath("upgrader32.ini"));
    EXPECT_EQ(read.limits.maxEntries, c.entries) << c.text;
    EXPECT_EQ(read.limits.maxMegabytes, c.megabytes) << c.text;
  }
}

// The package's listing is read again when the backup starts: when that
// read fails the run stops there, before any file is backed up or replaced.
TEST_F(UpdateFaults, AListingThatCannotBeReadStopsBeforeTheBackup) {
  const struct {
    const char* what;
    std::function<void(kx::testing::FileFaults&, const std::string& tempZip)> inject;
  } cases[] = {
      {"open", [](kx::testing::FileFaults& f, const std::string& zip) { f.failOpens(zip, 1); }},
      {"read", [](kx::testing::FileFaults& f, const std::string&) { f.failReads(1); }},
  };
  for (const auto& c : cases) {
    logLines.clear();
    addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "new"}, {"kxaux32.dll", "aux"}});
    std::string fatal;
    std::vector<std::string> steps;
    {
      kx::testing::FileFaults faults;
      auto updater = makeUpdater();
      updater->setStatus([&](const std::string& text) {
        steps.push_back(text);
        // This status text is sent as the backup step begins, so setting the fault here lets the
        // search, the reading of the package and the integrity test go through without it.
        if (text == "Efetuando backup da versão corrente...") {
          c.inject(faults, updater->package().tempZip());
        }
      });
      ASSERT_TRUE(updater->readVersionFile(versionFile()));
      ASSERT_EQ(updater->findPackage(), 1);
      try {
        updater->runUpdate();
      } catch (const FatalError& e) {
        fatal = e.what();
      }
    }
    EXPECT_EQ(fatal, "Falha na leitura do diretório interno!") << c.what;
    EXPECT_TRUE(logged("Erro fatal: Falha na leitura do diretório interno!")) << c.what;
    // An unreadable listing must not pass for an empty one: an empty zip logs this line and ends
    // without an error, as AnEmptyZipInstallsNothing shows.
    EXPECT_FALSE(logged("Nenhum módulo será sobreescrito!")) << c.what;
    // The package was read and tested; the backup step had begun.
    const std::vector<std::string> expected = {
        "Buscando atualizações...", "Analisando pacote de atualização...",
        "Testando integridade do pacote...", "Efetuando backup da versão corrente..."};
    EXPECT_EQ(steps, expected) << c.what;
    expectNothingInstalled(c.what);
  }
}

TEST_F(UpdateFaults, AnEmptyZipInstallsNothing) {
  addPackage("kx2w-loja-07.kxp", "loja-07", {});
  EXPECT_EQ(runOnce(), "");
  EXPECT_TRUE(logged("Nenhum módulo será sobreescrito!"));
  expectNothingInstalled("empty");
}

TEST_F(UpdateFaults, AReleaseThatLeavesTheBackupFolderIsFatal) {
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "new"}});
  // runOnce adds this release after the usual release=2.00, and the later line counts. The release
  // becomes part of the backup's file name, so separators, a drive colon and ".." are refused,
  // even in "a..b", which has no separator.
  for (const char* release : {"..\\..\\x", "a/b", "c:x", "a..b", "a\\b"}) {
    EXPECT_EQ(runOnce(std::string("release=") + release + "\r\n"), "Falha no backup dos dados!")
        << release;
    expectNothingInstalled(release);
  }
  EXPECT_TRUE(install.names("atualiza").empty());
}

// Repeats the update with the fault one operation later each time, until a run meets none. Each
// failing run has to put everything back, which also gives the next run the same starting point.
TEST_F(UpdateFaults, AFailureAtAnyFileRestoresEveryFileUnderItsOwnName) {
  // The package spells one installed file in capitals: the file keeps the
  // name it has, whether the install goes through or is undone.
  addPackage("kx2w-loja-07.kxp", "loja-07",
             {{"CAIXA32.EXE", "new"}, {"kxaux32.dll", "new aux"}, {"novo.dll", "n"}});
  // Leaves out atualiza and novo.dll, so one expected list serves both the undone runs and the one
  // that installs.
  const auto names = [&] {
    std::vector<std::string> out = install.names();
    std::erase(out, "atualiza");
    std::erase(out, "novo.dll");
    return out;
  };
  const std::vector<std::string> asBefore = {"caixa32.exe", "kxaux32.dll", "versao.txt"};
  // A full disk while staging, or a file Windows will not let go of (a
  // running program), at each file in turn.
  const struct {
    const char* what;
    std::function<void(kx::testing::FileFaults&, int)> inject;
  } faults[] = {
      {"full disk", [](kx::testing::FileFaults& f, int n) { f.failWrites(1, 3, n); }},
      {"in use", [](kx::testing::FileFaults& f, int n) { f.failRenames(1, n); }},
  };
  for (const auto& fault : faults) {
    bool sawInstallFailure = false;
    // n is the number of operations let through before the fault, so n = 0 hits the first write or
    // rename.
    for (int n = 0;; ++n) {
      const std::string label = std::string(fault.what) + " at " + std::to_string(n);
      std::string result;
      int failed = 0;
      {
        kx::testing::FileFaults f;
        // The faults meet the private copy of the package, its zip, the
        // staged files and their swaps (libzip writes the backup itself).
        auto updater = makeUpdater();
        ASSERT_TRUE(updater->readVersionFile(versionFile()));
        ASSERT_EQ(updater->findPackage(), 1);
        // Set after the search, so n counts from the start of runUpdate and findPackage still
        // returns 1.
        fault.inject(f, n);
        try {
          updater->runUpdate();
        } catch (const FatalError& e) {
          result = e.what();
        }
        failed = f.failedWrites() + f.failedRenames();
      }
      // No fault was met, so n has passed the last write or rename and this run must install
      // completely.
      if (failed == 0) {
        EXPECT_EQ(result, "") << label;
        EXPECT_EQ(install.read("caixa32.exe"), "new") << label;
        EXPECT_EQ(names(), asBefore) << label;
        // Shows that some fault struck during the install itself and not just while the package
        // was being copied or unpacked.
        EXPECT_TRUE(sawInstallFailure) << fault.what;
        break;
      }
      EXPECT_NE(result, "") << label;
      sawInstallFailure = sawInstallFailure || result == "Falha no processo de atualização";
      EXPECT_EQ(install.read("caixa32.exe"), "old caixa") << label;
      EXPECT_EQ(install.read("kxaux32.dll"), "old aux") << label;
      EXPECT_FALSE(install.exists("novo.dll")) << label;
      EXPECT_EQ(names(), asBefore) << label;
      for (const std::string& name : install.names()) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << label << " " << name;
      }
      EXPECT_FALSE(install.exists("atualiza/upgrader.jrn")) << label;
      EXPECT_TRUE(tmp.names().empty()) << label;
      ASSERT_LT(n, 40) << "the fault never stopped failing";
    }
    // Puts the old files back for the next kind of fault, since the last run installed the new
    // ones.
    install.write("caixa32.exe", "old caixa");
    install.write("kxaux32.dll", "old aux");
    install.write("novo.dll", "");
    kx::platform::deleteFile(install.windowsPath("novo.dll").c_str());
  }
}

class SignedPackages : public UpdateFaults {
 protected:
  // Writes the signature next to the package, under its name plus .sig. bytes should be what
  // addPackage returned, since the signature covers the exact contents of the file.
  void sign(const std::string& fileName, const std::string& bytes,
            const kx::testing::Ed25519Key& key) {
    server.write("atualiza/" + fileName + ".sig", kx::testing::signPackage(key, bytes));
  }
};

TEST_F(SignedPackages, WithTheCheckOnOnlyPackagesSignedByTheTrustedKeyInstall) {
  settings.checkSignature = true;
  settings.publicKeyHex = kx::testing::testSigningKey().publicHex;
  // The three newer packages fail in different ways: 08 is signed by another key, 09 has no
  // signature and 10 is changed after signing. The search passes them over and the oldest, 07,
  // installs.
  const std::string good = addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "seven"}});
  sign("kx2w-loja-07.kxp", good, kx::testing::testSigningKey());
  const std::string other = addPackage("kx2w-loja-08.kxp", "loja-08", {{"caixa32.exe", "eight"}});
  sign("kx2w-loja-08.kxp", other, kx::testing::otherSigningKey());
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "nine"}});  // unsigned
  std::string tampered = addPackage("kx2w-loja-10.kxp", "loja-10", {{"caixa32.exe", "ten"}});
  sign("kx2w-loja-10.kxp", tampered, kx::testing::testSigningKey());
  tampered[tampered.size() - 3] ^= 1;
  server.write("atualiza/kx2w-loja-10.kxp", tampered);

  EXPECT_EQ(runOnce(), "");
  EXPECT_EQ(install.read("caixa32.exe"), "seven");
  for (const char* name : {"kx2w-loja-08.kxp", "kx2w-loja-09.kxp", "kx2w-loja-10.kxp"}) {
    EXPECT_TRUE(logged(std::string("Erro na análise de ") + name + ": Assinatura do arquivo \"" +
                       name + "\" inválida!"))
        << name;
  }
  EXPECT_FALSE(logged("Aviso: pacote instalado sem verificação de assinatura."));
}

TEST_F(SignedPackages, OnWithoutAKeyRefusesEveryPackage) {
  settings.checkSignature = true;
  // The package is properly signed, yet with no publicKeyHex set the search accepts none, and the
  // run ends as if the folder held no package.
  const std::string good = addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "seven"}});
  sign("kx2w-loja-07.kxp", good, kx::testing::testSigningKey());
  EXPECT_EQ(runOnce(), "Nenhuma atualização disponível!");
  expectNothingInstalled("no key");
}

TEST_F(SignedPackages, APackageChangedAfterTheSearchIsRefused) {
  settings.checkSignature = true;
  settings.publicKeyHex = kx::testing::testSigningKey().publicHex;
  const std::string good = addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "seven"}});
  sign("kx2w-loja-07.kxp", good, kx::testing::testSigningKey());
  auto updater = makeUpdater();
  ASSERT_TRUE(updater->readVersionFile(versionFile()));
  ASSERT_EQ(updater->findPackage(), 1);
  // Replaces the package but not its .sig after the search has accepted it. runUpdate checks the
  // signature again on the bytes it reads, so the earlier result does not carry over.
  addPackage("kx2w-loja-07.kxp", "loja-07", {{"caixa32.exe", "planted"}});
  EXPECT_THROW(updater->runUpdate(), FatalError);
  EXPECT_TRUE(logged("Erro fatal: Assinatura do arquivo \"kx2w-loja-07.kxp\" inválida!"));
  EXPECT_EQ(install.read("caixa32.exe"), "old caixa");
}

TEST_F(SignedPackages, SettingsComeFromUpgrader32Ini) {
  install.write("upgrader32.ini", "[Assinatura]\r\nVerificar=sim\r\nChavePublica=" +
                                      kx::testing::testSigningKey().publicHex + "\r\n");
  UpdaterSettings read = UpdaterSettings::fromIni(install.windowsPath("upgrader32.ini"));
  EXPECT_TRUE(read.checkSignature);
  EXPECT_EQ(read.publicKeyHex, kx::testing::testSigningKey().publicHex);
  install.write("upgrader32.ini", "[Assinatura]\r\nVerificar=0\r\n");
  // The check is off for "0" and also when the ini file does not exist.
  EXPECT_FALSE(UpdaterSettings::fromIni(install.windowsPath("upgrader32.ini")).checkSignature);
  EXPECT_FALSE(UpdaterSettings::fromIni(install.windowsPath("absent.ini")).checkSignature);
}

}  // namespace
}  // namespace kx::upgrader::test
