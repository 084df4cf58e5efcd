/*
 * Reads the pad layer's settings from ppvisa.ini, and writes them there together with the PIN pad
 * entries of the main setup file and clisitef.ini. The profile calls act on whichever file is
 * selected at that moment, so each series of them runs inside the scope of a SetupFileSelection.
 * writePpvisa makes no selection itself and relies on the one writePadFiles holds. Ports count
 * from 0 in PadSettings and from 1 in the files, and are converted at each crossing.
 */
#include "pad_settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ca_keys.h"
#include "kx/kxaux/profile.h"
#include "kx/platform/fs.h"

namespace kx::securepad {
namespace {

// Selects a setup file for a series of calls and the main setup file again
// when the series ends, however it ends: the selection is shared by every
// module of the process.
class SetupFileSelection {
 public:
  explicit SetupFileSelection(const char* name) { KXAUX_SetSetupFileName(name); }
  // Goes back to the main setup file, not to the file selected before, so two selections must not
  // be nested.
  ~SetupFileSelection() { KXAUX_SetSetupFileName(SETUPFILE_DEFAULT); }
  SetupFileSelection(const SetupFileSelection&) = delete;
  SetupFileSelection& operator=(const SetupFileSelection&) = delete;
};

std::string readText(const char* section, const char* key, const char* defaultValue) {
  char buffer[256] = {};
  KXAUX_GetProfileString(section, key, defaultValue, buffer, sizeof buffer);
  return buffer;
}

void write(const char* section, const char* key, const std::string& value) {
  KXAUX_WriteProfileString(section, key, value.c_str());
}

// `format` must take exactly one unsigned value; "%02u" turns 5 into "05".
std::string number(std::uint32_t value, const char* format = "%u") {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string setupFolder() {
  char folder[256] = {};
  KXAUX_GetPath(PATH_SETUP, folder);
  return folder;
}

// Turns a file's 1-based port into an index: 3 gives 2. Values outside 1 to 8, such as 0 or 9,
// give index 0, COM1.
std::uint32_t portIndex(std::uint32_t port) {
  return port >= 1 && port <= kPortCount ? port - 1 : 0;
}

void writePpvisa(const PadSettings& s, const std::string& folder) {
  const PadMaker& chosen = kMakers[s.maker];
  write("General", "Driver16", folder + chosen.library16);
  write("General", "Driver32", folder + chosen.library32);
  write("General", "BINFile", folder + "ppvisa.bin");
  // Port digit and version share one entry: index 0 with CHIP gives "1CHIP". readPadSettings takes
  // a single digit back, so kPortCount must not pass 9.
  write("VFN", "Config", number(s.port[kVerifone] + 1) + s.version);
  for (std::size_t m = 1; m < kMakers.size(); ++m) {
    write(kMakers[m].section, "Port", number(s.port[m] + 1));
    write(kMakers[m].section, "SAM", number(s.sam[m]));
    if (m >= 2) write(kMakers[m].section, "Speed", "19200");
  }
  write("EMV", "AID01", "C,VISA CRED,A0000000031010");
  write("EMV", "AID02", "D,VISA DEB,A0000000032010");
  write("EMV", "AID03", "D,VALE REFEICAO,A00000000300050203");
  write("EMV", "AID04", "D,VALE ALIMENTACAO,A00000000300050202");
  for (const CaKey& key : kCaKeys) {
    const std::string section = std::string(kCaProvider) + key.index;
    const std::size_t length = std::strlen(key.modulus);
    // Cuts the modulus into pieces of 32 digits under Mod00, Mod01 and so on. One of 70 digits
    // would give two full pieces and a Mod02 of 6.
    for (std::size_t at = 0, n = 0; at < length; at += 32, ++n) {
      write(section.c_str(), number(static_cast<std::uint32_t>(n), "Mod%02u").c_str(),
            std::string(key.modulus + at, std::min<std::size_t>(32, length - at)));
    }
    write(section.c_str(), "Exp", key.exponent);
  }
}

}  // namespace

std::string ppvisaPath() { return kx::platform::windowsFolder() + "ppvisa.ini"; }

PadSettings readPadSettings() {
  // Declared before the selection so that the text outlives the object that was given its pointer.
  const std::string path = ppvisaPath();
  SetupFileSelection file(path.c_str());
  PadSettings s;
  std::string driver = readText("General", "Driver16", "PPVFNW16.DLL");
  // The names in kMakers are upper case and the search below respects case. It looks inside the
  // value because writePpvisa stores a folder in front of the name.
  for (char& c : driver) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t m = 0; m < kMakers.size(); ++m) {
    if (driver.find(kMakers[m].library16) != std::string::npos) {
      s.maker = m;
      break;
    }
  }
  const std::string config = readText("VFN", "Config", "1CHIP");
  std::size_t rest = 0;
  // "3EEVC" gives port index 2 and version EEVC. Without a leading digit the port stays at index 0
  // and the version starts at the first character.
  if (!config.empty() && std::isdigit(static_cast<unsigned char>(config[0]))) {
    s.port[kVerifone] = portIndex(static_cast<std::uint32_t>(config[0] - '0'));
    rest = 1;
  }
  // Without a blank the count is far too large and substr stops at the end of the text.
  s.version = config.substr(rest, config.find(' ', rest) - rest);
  for (std::size_t m = 1; m < kMakers.size(); ++m) {
    s.port[m] = portIndex(KXAUX_GetProfileNumber(kMakers[m].section, "Port", 1));
    s.sam[m] = KXAUX_GetProfileNumber(kMakers[m].section, "SAM", 1);
  }
  return s;
}

bool padFilesMissing() {
  const std::string path = ppvisaPath();
  SetupFileSelection file(path.c_str());
  return readText("EMV", "AID01", "").size() <= 7;
}

void writePadFiles(const PadSettings& s) {
  const std::string folder = setupFolder();
  const std::string porta = number(s.port[s.maker] + 1, "%02u");
  {
    const std::string path = ppvisaPath();
    SetupFileSelection file(path.c_str());
    writePpvisa(s, folder);
    // The flush belongs inside the block, while ppvisa.ini is still the selected file.
    KXAUX_ProfFlush();
  }
  {
    SetupFileSelection file(SETUPFILE_DEFAULT);
    write("CliSiTef", "PinPad.Tipo", "Compartilhado");
    write("CliSiTef", "PinPad.MensagemPadrao", "*  Korvanix  *");
    write("CliSiTef", "PinPadCompartilhado.Porta", porta);
    KXAUX_ProfFlush();
  }
  {
    const std::string path = folder + "clisitef.ini";
    SetupFileSelection file(path.c_str());
    write("PinPad", "Tipo", "Compartilhado");
    write("PinPad", "MensagemPadrao", "*  Korvanix  *");
    write("PinPadCompartilhado", "Porta", porta);
    KXAUX_ProfFlush();
  }
}

}  // namespace kx::securepad
