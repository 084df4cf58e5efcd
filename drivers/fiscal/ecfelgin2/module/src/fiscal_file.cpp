// DrvFISCAL_ArquivoNFP: the electronic fiscal file, made by the printer
// maker's elgin.dll from the reduction's data in the printer.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "elgin_driver.h"
#include "kx/fiscal/libload.h"
#include "kx/kxaux/profile.h"
#include "kx/platform/abi.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::ecfelgin2 {
namespace {

using RfdConvert = std::int32_t(KX_STDCALL*)(const char*);

constexpr int kFindAll = 63;
constexpr std::uint32_t kSkipped = 0x1C;  // folders, volumes, system files

std::string resultText(std::int32_t answer) {
  switch (answer) {
    case 0:
      return "Falha de comunicação com a impressora!";
    case -50:
      return "Número de série inválido!";
    case -6:
      return "Impressora não está pronta para operação!";
    case -5:
      return "Erro no acesso a porta de comunicação!";
    case -4:
      return "Arquivo elgin.ini não pode ser acessado!";
    default:
      return "Erro indeterminado " + std::to_string(answer);
  }
}

struct Stamp {
  RFFILETIME time;
  std::uint32_t size;
};

// The files of the folder with their times and sizes.
std::map<std::string, Stamp> listFolder(const std::string& folder) {
  std::map<std::string, Stamp> files;
  RFFINDDATA data{};
  const std::string pattern = folder + "*.*";
  if (FileFindFirst(pattern.c_str(), kFindAll, &data) == 0) return files;
  do {
    if ((data.attributes & kSkipped) == 0) files[data.name] = {data.lastWrite, data.sizeLow};
  } while (FileFindNext(&data) != 0);
  FileFindClose(&data);
  return files;
}

}  // namespace

std::int32_t Elgin2::ArquivoNFP(FISCAL_ARQNFP* record) {
  if (record == nullptr) return DRVRET_PARAMETRO;
  const std::optional<std::int64_t> crz = layer_.readInteger("CRZ");
  if (!crz) return DRVRET_ERRO;
  // The maker's library opens the port itself: it must be free.
  const bool wasOpen = portOpen();
  closePort();

  const std::int32_t result = makeFiscalFile(record, static_cast<std::uint32_t>(*crz));

  // The host's opening stays as it was: its count, operator and options.
  // Until its next DrvFISCAL_Abre every command has one try.
  if (wasOpen) {
    const std::int32_t code = protocol_.lastError();
    const std::string text = protocol_.lastErrorText();
    if (openDevice(nullptr, fiscal::OpenPurpose::kReopen) != 0)
      logError("Impressora nao reaberta apos o arquivo NFP (%s)", portSettings().c_str());
    protocol_.setTries(1);
    protocol_.setLastError(code, text);
  }
  return result;
}

std::int32_t Elgin2::makeFiscalFile(FISCAL_ARQNFP* record, std::uint32_t crz) {
  if (model_ == Model::kTermoprinter) return DRVRET_ERRO;
  const auto fail = [this](const std::string& text) {
    protocol_.setLastError(kErrFiscalFile, text);
    logError("Erro NFP %s", text.c_str());
    return DRVRET_ERRO;
  };
  if (record->Modo == 0) return fail("Emissão por período não suportado!");

  char temp[260] = {};
  TempDir(temp, sizeof temp);
  const std::string folder = std::string(temp) + "rfd";
  DirCreate(folder.c_str());
  // Written every time: the port may have changed since the last file.
  char program[256] = {};
  KXAUX_GetPath(PATH_PROGRAM, program);
  const std::string ini = std::string(program) + "elgin.ini";
  const std::string settings = portSettings();
  const std::string port = settings.substr(0, settings.find(':'));
  ProfWriteString("Sistema", "Porta", port.c_str(), ini.c_str());
  ProfWriteString("Sistema", "PathRFD", folder.c_str(), ini.c_str());
  ProfWriteString("Flags", "PathRFD", folder.c_str(), ini.c_str());

  fiscal::LIBHANDLE library = fiscal::LibLoad("elgin.dll");
  if (library == nullptr) return fail("Módulo ELGIN.DLL do fabricante não encontrado!");
  auto convert = reinterpret_cast<RfdConvert>(fiscal::LibGetProc(library, "RFD_ConvertedaMFD"));
  if (convert == nullptr) {
    fiscal::LibFree(library);
    return fail("Módulo do fabricante desatualizado ou inválido!");
  }
  const std::uint32_t reduction = record->Modo == 1 && record->Reducao != 0 ? record->Reducao : crz;
  char number[16];
  std::snprintf(number, sizeof number, "%04u", reduction % 10000);
  logTrace("Gerando NF Paulista ELGIN: %s", number);

  const std::string slashed = folder + "\\";
  const std::map<std::string, Stamp> before = listFolder(slashed);
  const std::int32_t answer = convert(number);
  fiscal::LibFree(library);
  if (answer != 1) {
    logTrace("Resultado NF Paulista ELGIN: %d", static_cast<int>(answer));
    return fail(resultText(answer));
  }
  // Only a file the library wrote now is this reduction's: an older one
  // left in the folder is another's.
  std::string newest;
  RFFILETIME newestTime{};
  for (const auto& [name, stamp] : listFolder(slashed)) {
    const auto old = before.find(name);
    if (old != before.end() && fiscal::FileTimeCompare(old->second.time, stamp.time) == 0 &&
        old->second.size == stamp.size)
      continue;
    if (newest.empty() || fiscal::FileTimeCompare(stamp.time, newestTime) > 0) {
      newest = name;
      newestTime = stamp.time;
    }
  }
  if (newest.empty()) return fail("Nenhum arquivo gerado pelo fabricante!");
  std::snprintf(record->Arquivo, sizeof record->Arquivo, "%s%s", slashed.c_str(), newest.c_str());
  return 0;
}

}  // namespace kx::ecfelgin2
