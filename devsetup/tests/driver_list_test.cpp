// Module file names and the installable-driver list kxdrv.inf.
#include <gtest/gtest.h>

#include "fake_journal.h"
#include "kx/devsetup/driver_manager.h"
#include "kx/devsetup/driver_ops.h"

namespace kx::devsetup::test {
namespace {

// Checks the prefix, the cut at the first dot and the length limit. The two long "m" names that
// pass have 35 letters left once "lib" and the extension are gone, which shows that the limit
// applies to the finished name and not to the text given.
TEST(ModuleFileName, FormsTheFileName) {
  struct Case {
    std::string name;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"libscale.dll", "scale.d32"},
      {"libpos.dll", "pos.d32"},
      {"LibPOS.DLL", "LibPOS.d32"},  // the prefix goes only in lower case
      {"xlibpos", "xlibpos.d32"},
      {"a.b.c", "a.d32"},
      {"ecfpos4000.d32", "ecfpos4000.d32"},
      {std::string(35, 'm'), std::string(35, 'm') + ".d32"},
      {"lib" + std::string(35, 'm') + ".dll", std::string(35, 'm') + ".d32"},
      {std::string(36, 'm'), std::nullopt},
      {std::string(250, 'm'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KXDRV_ModuleFileName(c.name), c.file) << c.name;
}

class DriverList : public InstallerFolder {};

TEST_F(DriverList, PathOfTheList) {
  EXPECT_EQ(MontaCaminhoInf(), windowsFolder() + "kxdrv.inf");
  EXPECT_EQ(MontaCaminhoInf("C:\\x", "a.inf"), "C:\\x\\a.inf");
  EXPECT_EQ(MontaCaminhoInf("C:\\x\\", nullptr), "C:\\x\\kxdrv.inf");
  // 260 characters already pass the limit of 255, so no path is formed and the lookup fails before
  // it selects a file.
  const std::string longFolder(260, 'd');
  EXPECT_EQ(MontaCaminhoInf(longFolder.c_str(), nullptr), "");
  EXPECT_FALSE(LeEntradaInf(0, "Gaveta", nullptr, longFolder.c_str()));
}

// Entry 2 looks for key 003, which is absent, so a loop from 0 stops there and does not reach 004.
// An empty 001 ends a section in the same way, even with a 002 after it. The 40 letters of
// PinPad's first module do not fit, yet the entry is found, with an empty module file. "GAVETA"
// shows that section names match in either case.
TEST_F(DriverList, EntriesEndAtTheFirstMissingKey) {
  make("[Drivers]\r\n",
       "[Gaveta]\r\n001=libpos.dll,Gaveta POS\r\n002=LibPOS.DLL\r\n004=quatro,Quatro\r\n"
       "[gaveta2]\r\n001=\r\n002=b,B\r\n"
       "[PinPad]\r\n001=" +
           std::string(40, 'p') + ",Longo\r\n002=pin,Descrição, com vírgula\r\njunk line\r\n");
  struct Case {
    const char* key;
    std::uint32_t n;
    bool found;
    std::string description;
    std::string module;
  };
  const Case cases[] = {
      {"Gaveta", 0, true, "Gaveta POS", "pos.d32"},
      {"GAVETA", 1, true, "LibPOS.DLL", "LibPOS.d32"},
      {"Gaveta", 2, false, "", ""},
      {"gaveta2", 0, false, "", ""},
      {"PinPad", 0, true, "Longo", ""},
      {"PinPad", 1, true, "Descrição, com vírgula", "pin.d32"},
      {"Balanca", 0, false, "", ""},
  };
  for (const Case& c : cases) {
    // A new entry for each case, so the empty texts expected for a missing key show that the
    // lookup left it untouched.
    DriverEntry entry;
    EXPECT_EQ(LeEntradaInf(c.n, c.key, &entry), c.found) << c.key << c.n;
    EXPECT_EQ(entry.description, c.description) << c.key << c.n;
    EXPECT_EQ(entry.moduleFile, c.module) << c.key << c.n;
  }
}

// No list is written here, so the lookup has to report a missing entry.
TEST_F(DriverList, MissingListHasNoEntries) { EXPECT_FALSE(LeEntradaInf(0, "Gaveta", nullptr)); }

}  // namespace
}  // namespace kx::devsetup::test
