// fakedrv: a module for the installer's tests, one source built in variants
// (FAKEDRV_NAME, FAKEDRV_KIND). Every variant journals each DriverProc call
// as a line "<name> <id> <message> <p1> <p2>" in "fakedrv.jnl" in the state
// folder; p1 is written as text where it is one (DM_OPEN's class key), as
// "inst" for DM_LOAD's instance handle, else as a number; DM_LOAD's p2 as
// "<Size>/<idle or null>". A line "<name> <message> <answer>" in
// "fakedrv.ctl" there sets an answer (default 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kx/driverproc.h"
#include "kx/kxaux/profile.h"
#include "kx/storeaccess/wrappers.h"

namespace {

enum Kind {
  kPlain,
  kRefuseLoad,        // DM_LOAD answers 0
  kRefuseFirstOpen,   // the first DM_OPEN after loading answers 0
  kRefuseSecondOpen,  // the second one answers 0
  kSelectsDevstat,    // selects devstat.ini and writes there at every message
  kErasesSection,     // writes its section at DM_INSTALL, erases it at DM_REMOVE
  kReadsDescription,  // journals `Descricao` ImpressoraDeCupom at DM_LOAD
};

constexpr const char* kName = FAKEDRV_NAME;
constexpr Kind kKind = static_cast<Kind>(FAKEDRV_KIND);

int opens = 0;  // DM_OPENs since loading

std::string stateFile(const char* name) {
  char folder[256] = {};
  KXAUX_GetPath(PATH_STATE, folder);
  return std::string(folder) + name;
}

void append(const std::string& line) {
  const std::string path = stateFile("fakedrv.jnl");
  KXHANDLE file = 0;
  if (FileOpen(path.c_str(), RFOPEN_READ | RFOPEN_WRITE, &file) != 0 &&
      FileCreate(path.c_str(), &file) != 0) {
    return;
  }
  FileSeek(file, 0, 2);
  FileWrite(file, line.data(), static_cast<std::uint32_t>(line.size()));
  FileClose(file);
}

// The answer "fakedrv.ctl" sets for this variant and message, else 1.
std::int32_t controlledAnswer(std::uint32_t message) {
  const std::string path = stateFile("fakedrv.ctl");
  KXHANDLE file = 0;
  if (FileOpen(path.c_str(), RFOPEN_READ, &file) != 0) return 1;
  std::string text(4096, '\0');
  text.resize(FileRead(file, text.data(), static_cast<std::uint32_t>(text.size())));
  FileClose(file);
  char name[64] = {};
  unsigned lineMessage = 0;
  int answer = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (std::sscanf(line.c_str(), "%63s %u %d", name, &lineMessage, &answer) == 3 &&
        std::strcmp(name, kName) == 0 && lineMessage == message) {
      return answer;
    }
    start = end + 1;
  }
  return 1;
}

std::string describeP1(std::uint32_t message, DRVPARAM p1) {
  if (message == DM_LOAD) return p1 != 0 ? "inst" : "0";
  if (message == DM_OPEN) {
    return p1 != 0 ? std::string(reinterpret_cast<const char*>(p1)) : std::string("(null)");
  }
  return std::to_string(p1);
}

std::string describeP2(std::uint32_t message, DRVPARAM p2) {
  if (message == DM_LOAD && p2 != 0) {
    const auto* info = reinterpret_cast<const DRVLOADINFO*>(p2);
    return std::to_string(info->Size) + (info->Idle != nullptr ? "/idle" : "/null");
  }
  return std::to_string(p2);
}

}  // namespace

extern "C" KX_EXPORT std::int32_t KX_STDCALL DriverProc(std::uint32_t driverId,
                                                        std::uint32_t message, DRVPARAM p1,
                                                        DRVPARAM p2) {
  append(std::string(kName) + " " + std::to_string(driverId) + " " + std::to_string(message) + " " +
         describeP1(message, p1) + " " + describeP2(message, p2) + "\n");
  if (kKind == kSelectsDevstat) {
    KXAUX_SetSetupFileName(SETUPFILE_DEVSTAT);
    KXAUX_WriteProfileString(kName, "Mensagem", std::to_string(message).c_str());
  }
  std::int32_t answer = controlledAnswer(message);
  switch (message) {
    case DM_LOAD:
      opens = 0;
      if (kKind == kRefuseLoad) answer = 0;
      if (kKind == kReadsDescription) {
        KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
        char description[128] = {};
        KXAUX_GetProfileString("Descricao", "ImpressoraDeCupom", "", description,
                               sizeof description);
        append(std::string(kName) + " Descricao " + description + "\n");
      }
      break;
    case DM_OPEN:
      ++opens;
      if ((kKind == kRefuseFirstOpen && opens == 1) || (kKind == kRefuseSecondOpen && opens == 2)) {
        answer = 0;
      }
      break;
    case DM_INSTALL:
      if (kKind == kErasesSection) {
        KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
        KXAUX_WriteProfileString(kName, "Porta", "COM1");
      }
      break;
    case DM_REMOVE:
      if (kKind == kErasesSection) {
        KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
        KXAUX_EraseProfileSection(kName);
      }
      break;
    default:
      break;
  }
  return answer;
}
