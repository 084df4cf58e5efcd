// The installer's driver operations and the change, as the windows call them.
#include "kx/devsetup/driver_ops.h"

#include <gtest/gtest.h>

#include "fake_journal.h"
#include "kx/devsetup/driver_manager.h"
#include "kx/kxaux/profile.h"

namespace kx::devsetup::test {
namespace {

// This one name is the key under both [Drivers] and [Descricao] and the section of kxdrv.inf that
// ChangeDriver writes out by hand, so the two spellings must agree.
constexpr const char* kPrinter = "ImpressoraDeCupom";

// Runs the operations against the fake modules in the fixture's folder. Each operation opens the
// driver, sends its one message and closes again, so a successful one leaves five calls in the
// journal.
class DriverOps : public InstallerFolder {
 protected:
  static std::vector<std::uint32_t> ids(const std::vector<Call>& calls) {
    std::vector<std::uint32_t> result;
    for (const Call& call : calls) result.push_back(call.id);
    return result;
  }
  // Every call of the sequence carries one id.
  static void expectOneId(const std::vector<Call>& calls) {
    // An empty vector passes, so the message list checked beside each use is what shows that there
    // were calls.
    for (const Call& call : calls) EXPECT_EQ(call.id, calls.front().id) << call.message;
  }
};

// Installing is one complete opening with DM_INSTALL in the middle. The module sees the class key
// in DM_OPEN, and the setup file keeps the file name and the description under that same key.
TEST_F(DriverOps, InstallWritesTheKeysAndSendsInstall) {
  EXPECT_EQ(InstalaDriver(kPrinter, "Impressora Fiscal", "fakedrv.d32"), 1);
  const auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_INSTALL, DM_CLOSE, DM_FREE}));
  expectOneId(calls);
  EXPECT_EQ(calls[1].p1, kPrinter);
  EXPECT_EQ(calls[1].p2, "0");
  EXPECT_EQ(setupValue("Drivers", kPrinter), "fakedrv.d32");
  EXPECT_EQ(setupValue("Descricao", kPrinter), "Impressora Fiscal");
}

TEST_F(DriverOps, InstallThatCannotOpenErasesTheKeys) {
  // The four ways an opening can fail: DM_LOAD refused, DM_OPEN refused, no such file, and no
  // entry point. The keys are already written by then, so every one of them has to take both keys
  // back.
  for (const char* module : {"fakeload0.d32", "fakeopen1.d32", "missing.d32", "noentry.d32"}) {
    EXPECT_EQ(InstalaDriver(kPrinter, "X", module), 0) << module;
    EXPECT_EQ(setupValue("Drivers", kPrinter), "") << module;
    EXPECT_EQ(setupValue("Descricao", kPrinter), "") << module;
    DriverStatus status;
    EXPECT_FALSE(LeStatusDriver(kPrinter, &status, StatusMode::kRead));
  }
}

TEST_F(DriverOps, ConfigureSendsTheParentWindow) {
  ASSERT_EQ(InstalaDriver(kPrinter, "X", "fakedrv.d32"), 1);
  // Drops the install's five calls, so that index 2 below is DM_CONFIGURE.
  takeCalls();
  // The window is a made-up value that is just passed along. The journal shows it in decimal,
  // 17185.
  EXPECT_EQ(ConfiguraDriver(reinterpret_cast<kx::platform::WindowHandle>(0x4321), kPrinter), 1);
  const auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(calls[2].p1, std::to_string(0x4321));
  EXPECT_EQ(calls[2].p2, "0");
  expectOneId(calls);
  // A class with no driver has nothing to configure and gives 0.
  EXPECT_EQ(ConfiguraDriver(nullptr, "Gaveta"), 0);
}

TEST_F(DriverOps, RemoveSendsRemoveThenErasesTheKeys) {
  ASSERT_EQ(InstalaDriver(kPrinter, "X", "fakedrv.d32"), 1);
  const auto install = takeCalls();
  EXPECT_EQ(RemoveDriver(kPrinter), 1);
  const auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE}));
  expectOneId(calls);
  // Installing and removing take one opening each, so their ids follow one another.
  EXPECT_EQ(calls[0].id, install[0].id + 1);
  EXPECT_EQ(setupValue("Drivers", kPrinter), "");
  EXPECT_EQ(setupValue("Descricao", kPrinter), "");
}

// A broken or deleted module can always be uninstalled.
TEST_F(DriverOps, RemoveErasesTheKeysOfAModuleThatWillNotLoad) {
  make("[Drivers]\r\nGaveta=missing.d32\r\n[Descricao]\r\nGaveta=Gaveta X\r\n");
  // The answer is 1 although no module could take DM_REMOVE, so it does not tell whether the
  // driver itself took part.
  EXPECT_EQ(RemoveDriver("Gaveta"), 1);
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "");
  EXPECT_EQ(setupValue("Descricao", "Gaveta"), "");
}

// A module that selects devstat.ini during its messages: the keys still land
// in korvanix.ini, and are erased there.
TEST_F(DriverOps, ModuleSelectingAnotherSetupFileLeavesTheKeysInPlace) {
  ASSERT_EQ(InstalaDriver(kPrinter, "Com devstat", "fakestat.d32"), 1);
  EXPECT_EQ(setupValue("Drivers", kPrinter), "fakestat.d32");
  EXPECT_EQ(setupValue("Descricao", kPrinter), "Com devstat");
  // Shows that the module really wrote to devstat.ini. Without this, finding no Drivers section
  // there would prove nothing.
  EXPECT_NE(folder().readFile("devstat.ini").find("[fakestat]"), std::string::npos);
  EXPECT_EQ(folder().readFile("devstat.ini").find("Drivers"), std::string::npos);
  EXPECT_EQ(RemoveDriver(kPrinter), 1);
  // Reads the whole file instead of one key, so a trace left under any section would be found.
  EXPECT_EQ(folder().readFile("korvanix.ini").find("fakestat.d32"), std::string::npos);

  // Refusing its open after selecting devstat.ini: the erase still reaches korvanix.ini.
  folder().writeFile("fakedrv.ctl", "fakestat 2 0\n");
  EXPECT_EQ(InstalaDriver(kPrinter, "Com devstat", "fakestat.d32"), 0);
  EXPECT_EQ(folder().readFile("korvanix.ini").find("fakestat.d32"), std::string::npos);
  EXPECT_EQ(folder().readFile("devstat.ini").find("Drivers"), std::string::npos);
}

TEST_F(DriverOps, ModuleErasingItsSectionAtRemove) {
  ASSERT_EQ(InstalaDriver(kPrinter, "Apaga", "fakeerase.d32"), 1);
  // The section must exist after the install, or its absence after the removal would mean nothing.
  EXPECT_EQ(setupValue("fakeerase", "Porta"), "COM1");
  EXPECT_EQ(RemoveDriver(kPrinter), 1);
  EXPECT_EQ(setupValue("fakeerase", "Porta"), "");
  EXPECT_EQ(setupValue("Drivers", kPrinter), "");
}

// The keys are written before the module loads: a driver that picks its model
// from the installer's description sees the new one.
TEST_F(DriverOps, DescriptionIsWrittenBeforeTheModuleLoads) {
  ASSERT_EQ(InstalaDriver(kPrinter, "ELGIN X5", "fakedesc.d32"), 1);
  // The module journals the description it read. takeCalls skips such lines, so the journal is
  // searched as text.
  EXPECT_NE(folder().readFile("fakedrv.jnl").find("fakedesc Descricao ELGIN X5\n"),
            std::string::npos);
}

TEST_F(DriverOps, StatusOfAClass) {
  // Gaveta has both keys, PinPad has no description, and CMC7 has a description but an empty
  // driver value. The last counts as not installed, so the driver value decides and the leftover
  // description is not shown.
  make(
      "[Drivers]\r\nGaveta=LibPOS.DLL\r\nPinPad=x.d32\r\nCMC7=\r\n"
      "[Descricao]\r\nGaveta=Gaveta ÀB\r\nCMC7=Leitora\r\n");
  struct Case {
    const char* key;
    bool installed;
    std::string description;
    std::string module;
  };
  // LibPOS.DLL is reported as libpos.d32: lower case and with the new extension, but with its
  // prefix kept, unlike the name used for loading.
  const Case cases[] = {
      {"Gaveta", true, "Gaveta ÀB", "libpos.d32"},
      {"PinPad", true, "Sem Descrição", "x.d32"},
      {"CMC7", false, "Não Instalado", ""},
      {"DisplayCliente", false, "Não Instalado", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that kRead overwrites both fields even when the class has no
    // driver.
    DriverStatus status{"old", "old"};
    EXPECT_EQ(LeStatusDriver(c.key, &status, StatusMode::kRead), c.installed) << c.key;
    EXPECT_EQ(status.description, c.description) << c.key;
    EXPECT_EQ(status.moduleFile, c.module) << c.key;
    // kTest answers the same question but must leave the caller's fields as they were.
    DriverStatus untouched{"old", "old"};
    EXPECT_EQ(LeStatusDriver(c.key, &untouched, StatusMode::kTest), c.installed) << c.key;
    EXPECT_EQ(untouched.description, "old");
  }
}

TEST_F(DriverOps, StatusDescriptionIsCutAt80) {
  make("[Drivers]\r\nGaveta=x.d32\r\n[Descricao]\r\nGaveta=" + std::string(100, 'd') + "\r\n");
  DriverStatus status;
  ASSERT_TRUE(LeStatusDriver("Gaveta", &status, StatusMode::kRead));
  EXPECT_EQ(status.description, std::string(80, 'd'));
}

TEST_F(DriverOps, InstalledNameTooLongShowsNoModuleButCanBeRemoved) {
  // 40 letters and the extension make 44 characters, more than a module file name may have. The
  // class still counts as installed, with an empty module name.
  make("[Drivers]\r\nGaveta=" + std::string(40, 'n') + "\r\n");
  DriverStatus status;
  EXPECT_TRUE(LeStatusDriver("Gaveta", &status, StatusMode::kRead));
  EXPECT_EQ(status.moduleFile, "");
  // Removal goes by the class key, so it works without a usable file name.
  EXPECT_EQ(RemoveDriver("Gaveta"), 1);
  // In kTest mode a null status is accepted, since nothing is written to it.
  EXPECT_FALSE(LeStatusDriver("Gaveta", nullptr, StatusMode::kTest));
}

// Starts each test with no driver installed and six models to choose from. The file numbers them
// from 001 but AlteraDriver counts from 0, so entry 1 is 002, fakeerase.dll.
class ChangeDriver : public DriverOps {
 protected:
  void SetUp() override {
    make("[Drivers]\r\n",
         "[ImpressoraDeCupom]\r\n001=fakedrv,Antiga\r\n002=fakeerase.dll,Nova\r\n"
         "003=texto.dll,Texto\r\n004=noentry,Sem entrada\r\n005=missing,Sumiu\r\n"
         "006=fakeload0,Recusa\r\n");
    folder().writeFile("texto.d32", "not a module");
  }
};

TEST_F(ChangeDriver, ReplacesTheOldDriverAndConfiguresTheNewOne) {
  // With no old driver to remove, the change simply installs entry 0, which is the state the
  // second change needs.
  ASSERT_EQ(AlteraDriver(kPrinter, 0, nullptr), 1);
  takeCalls();
  ASSERT_EQ(AlteraDriver(kPrinter, 1, reinterpret_cast<kx::platform::WindowHandle>(77)), 1);
  const auto calls = takeCalls();
  // Three openings of five calls: the old driver's removal, the new one's install and its
  // configuration. The slices below depend on this count.
  ASSERT_EQ(calls.size(), 15u);
  const std::vector<Call> old(calls.begin(), calls.begin() + 5);
  const std::vector<Call> install(calls.begin() + 5, calls.begin() + 10);
  const std::vector<Call> configure(calls.begin() + 10, calls.end());
  EXPECT_EQ(old[0].module, "fakedrv");
  EXPECT_EQ(messages(old), (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(install[0].module, "fakeerase");
  EXPECT_EQ(messages(install), (Messages{DM_LOAD, DM_OPEN, DM_INSTALL, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(messages(configure), (Messages{DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(configure[2].p1, "77");
  expectOneId(old);
  expectOneId(install);
  expectOneId(configure);
  EXPECT_EQ(install[0].id, old[0].id + 1);
  EXPECT_EQ(configure[0].id, install[0].id + 1);
  // The list says fakeerase.dll, and the key holds the name with the .d32 extension.
  EXPECT_EQ(setupValue("Drivers", kPrinter), "fakeerase.d32");
  EXPECT_EQ(setupValue("Descricao", kPrinter), "Nova");
}

// A file that is not a module leaves the working driver installed, untouched.
TEST_F(ChangeDriver, NotAModuleChangesNothing) {
  ASSERT_EQ(AlteraDriver(kPrinter, 0, nullptr), 1);
  takeCalls();
  // Entries 2, 3 and 4 are the text file, the module without an entry point and the missing file;
  // 9 lies past the six in the list.
  for (std::uint32_t entry : {2u, 3u, 4u, 9u}) {
    EXPECT_EQ(AlteraDriver(kPrinter, entry, nullptr), 0) << entry;
    // An empty journal shows that the new file is checked before the old driver is sent DM_REMOVE.
    // With the order reversed, a bad choice would cost the user a working driver.
    EXPECT_TRUE(takeCalls().empty()) << entry;
    EXPECT_EQ(setupValue("Drivers", kPrinter), "fakedrv.d32") << entry;
    EXPECT_EQ(setupValue("Descricao", kPrinter), "Antiga") << entry;
  }
}

// A module that loads but refuses DM_LOAD: the old driver is gone, the class
// has none.
TEST_F(ChangeDriver, ModuleRefusingLoadLeavesTheClassWithoutDriver) {
  ASSERT_EQ(AlteraDriver(kPrinter, 0, nullptr), 1);
  takeCalls();
  // Entry 5 has a proper entry point, so it passes the check made before the removal. Its refusal
  // comes only when DM_LOAD is sent, and by then the old driver is removed.
  EXPECT_EQ(AlteraDriver(kPrinter, 5, nullptr), 0);
  const auto calls = takeCalls();
  EXPECT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE, DM_LOAD}));
  EXPECT_EQ(calls.back().module, "fakeload0");
  // The failed install erased its own keys too, and the old ones are not put back.
  EXPECT_FALSE(LeStatusDriver(kPrinter, nullptr, StatusMode::kTest));
}

}  // namespace
}  // namespace kx::devsetup::test
