// The files securepad writes for the pad layer and the SiTef client, the
// settings it reads back and its configuration dialog.
#include <map>
#include <sstream>
#include <string>

#include "kx/testing/dialog_script.h"
#include "securepad_fixture.h"
#include "sha1.h"

namespace securepad_test {
namespace {

// An INI file's keys as "section/key" -> value (sections and keys as written).
std::map<std::string, std::string> iniValues(const std::string& text) {
  // A "Port=1" line under "[DIO]" becomes "DIO/Port" -> "1". A key that occurs twice keeps its
  // last value, and keys ahead of the first section start with "/".
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    // getline stops at the line feed, so with CRLF files each value would otherwise end in a
    // carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[') {
      // For "[VFN]" the bracket is found at 4, so three characters from position 1 are taken.
      section = line.substr(1, line.find(']') - 1);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      // Only the first '=' separates, so a value may hold more of them.
      values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return values;
}

// Has no SetUp of its own, because each test starts the driver with different files.
class PadFilesTest : public PadTest {};

TEST_F(PadFilesTest, FirstStartWritesAllThreeFilesForVerifoneOnCom1) {
  start({.korvanixIni = "[Drivers]\r\nPinPad=securepad\r\n"});
  const auto setupFolder = checkout->windowsFolder();
  auto ini = iniValues(ppvisa());
  EXPECT_EQ(ini["General/Driver16"], setupFolder + "PPVFNW16.DLL");
  EXPECT_EQ(ini["General/Driver32"], setupFolder + "PPVFNW32.DLL");
  EXPECT_EQ(ini["General/BINFile"], setupFolder + "ppvisa.bin");
  EXPECT_EQ(ini["VFN/Config"], "1CHIP");
  EXPECT_EQ(ini["DIO/Port"], "1");
  EXPECT_EQ(ini["DIO/SAM"], "1");
  // Has to use count, since [] would insert the key it looks for. A missing key read through []
  // gives an empty string and fails the comparison.
  EXPECT_EQ(ini.count("DIO/Speed"), 0u);
  for (const char* maker : {"SLB", "GER", "ING"}) {
    EXPECT_EQ(ini[std::string(maker) + "/Port"], "1");
    EXPECT_EQ(ini[std::string(maker) + "/SAM"], "1");
    EXPECT_EQ(ini[std::string(maker) + "/Speed"], "19200");
  }
  EXPECT_EQ(ini["EMV/AID01"], "C,VISA CRED,A0000000031010");
  EXPECT_EQ(ini["EMV/AID02"], "D,VISA DEB,A0000000032010");
  EXPECT_EQ(ini["EMV/AID03"], "D,VALE REFEICAO,A00000000300050203");
  EXPECT_EQ(ini["EMV/AID04"], "D,VALE ALIMENTACAO,A00000000300050202");

  const auto clisitef = iniValues(checkout->readFile("clisitef.ini"));
  EXPECT_EQ(clisitef.at("PinPad/Tipo"), "Compartilhado");
  EXPECT_EQ(clisitef.at("PinPad/MensagemPadrao"), "*  Korvanix  *");
  // The SiTef settings write the port with two digits, where ppvisa.ini has a plain "1".
  EXPECT_EQ(clisitef.at("PinPadCompartilhado/Porta"), "01");
  const auto main = iniValues(checkout->readFile("korvanix.ini"));
  EXPECT_EQ(main.at("CliSiTef/PinPad.Tipo"), "Compartilhado");
  EXPECT_EQ(main.at("CliSiTef/PinPad.MensagemPadrao"), "*  Korvanix  *");
  EXPECT_EQ(main.at("CliSiTef/PinPadCompartilhado.Porta"), "01");
  // This key came from the text given to start, so it shows that the existing entries survive the
  // additions.
  EXPECT_EQ(main.at("Drivers/PinPad"), "securepad");
}

TEST_F(PadFilesTest, TheFourCertificationAuthorityKeysMatchTheirPublishedHashes) {
  start();
  auto ini = iniValues(ppvisa());
  struct Key {
    const char* index;
    // Each line holds 32 hex digits, or 16 bytes, so 8 lines make 128 bytes.
    int lines;
    std::size_t bytes;
    const char* hash;
  } keys[] = {{"01", 8, 128, "D34A6A776011C7E7CE3AEC5F03AD2F8CFC5503CC"},
              {"03", 7, 112, "FE70AB3B4D5A1B9924228ADF8027C758483A8B7E"},
              {"05", 6, 96, "86DF041E7995023552A79E2623E49180C0CD957A"},
              {"07", 9, 144, "B4BC56CC4E88324932CBC643D6898F6FE593B172"}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.index);
    const std::string section = std::string("A000000003") + k.index;
    std::string modulus;
    for (int i = 0; i < k.lines; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "Mod%02d", i);
      const std::string part = ini[section + "/" + key];
      EXPECT_EQ(part.size(), 32u) << key;
      modulus += part;
    }
    // The line after the last must be absent: with 8 lines, Mod00 to Mod07 exist and Mod08
    // doesn't. One digit is enough because no key here has more than 9 lines.
    EXPECT_EQ(ini.count(section + "/Mod0" + std::to_string(k.lines)), 0u);
    EXPECT_EQ(ini[section + "/Exp"], "03");
    EXPECT_EQ(fromHex(modulus).size(), k.bytes);
    // The hash covers the section's ten-digit prefix, the index, the modulus and the exponent in
    // this order, so a wrong digit in any of them shows.
    EXPECT_EQ(sha1Hex(fromHex("A000000003" + std::string(k.index) + modulus + "03")), k.hash);
  }
}

TEST_F(PadFilesTest, SettingsAreReadBackWithinTheOnePortRange) {
  start({},
        "[General]\r\nDriver16=c:\\x\\ppgerw16.dll\r\n[EMV]\r\nAID01=C,VISA CRED,A0000000031010\r\n"
        "[VFN]\r\nConfig=3EEVC resto\r\n[GER]\r\nPort=9\r\nSAM=4\r\n[DIO]\r\nPort=8\r\n");
  // Present files are left alone at load.
  EXPECT_EQ(iniValues(ppvisa()).count("A00000000301/Exp"), 0u);
  kx::testing::DialogScript script;
  std::vector<std::string> ports;
  // The handler runs while configure shows the dialog, so it is registered first. It walks through
  // the makers and expects each one's own stored settings.
  script.on(1, [&](kx::testing::ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(113));     // Gertec
    EXPECT_EQ(d.selection(101), 0);  // COM9 is outside COM1 to COM8
    EXPECT_EQ(d.text(103), "4");
    EXPECT_FALSE(d.enabled(102));
    ports = d.items(101);
    d.click(110);  // Verifone
    // "3EEVC resto" splits into port 3, which is index 2, and the mode EEVC; the rest is ignored
    // and is gone when saved.
    EXPECT_EQ(d.selection(101), 2);
    EXPECT_EQ(d.selection(102), 1);  // EEVC
    EXPECT_TRUE(d.enabled(102));
    EXPECT_FALSE(d.enabled(103));
    d.click(111);  // Dione
    EXPECT_EQ(d.selection(101), 7);
    d.chooseText(101, "COM4");
    d.type(103, "12");
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_EQ(ports.size(), 8u);
  auto ini = iniValues(ppvisa());
  EXPECT_EQ(ini["General/Driver16"], checkout->windowsFolder() + "PPDIOW16.DLL");
  EXPECT_EQ(ini["DIO/Port"], "4");
  EXPECT_EQ(ini["DIO/SAM"], "12");
  EXPECT_EQ(ini["VFN/Config"], "3EEVC");
  // Gertec was not the maker chosen at the end, yet its port 9 is saved as the 1 that replaced it,
  // while its SAM stays 4.
  EXPECT_EQ(ini["GER/Port"], "1");
  EXPECT_EQ(ini["GER/SAM"], "4");
  EXPECT_EQ(iniValues(checkout->readFile("clisitef.ini")).at("PinPadCompartilhado/Porta"), "04");
}

TEST_F(PadFilesTest, CancelledDialogWritesNothing) {
  start();
  const std::string before = ppvisa();
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) {
    // Changes the maker before cancelling, so that an unchanged file can't be explained by an
    // unchanged choice.
    d.click(113);
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_EQ(ppvisa(), before);
}

}  // namespace
}  // namespace securepad_test
