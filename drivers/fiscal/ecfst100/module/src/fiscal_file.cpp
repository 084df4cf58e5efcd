// DrvFISCAL_ArquivoNFP: the electronic fiscal file, made by the printer
// maker's swmfd.dll from the printer's fiscal memory and its MFD, then
// named after the printer's E01 record.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kx/ecfst100/blocks.h"
#include "kx/fiscal/libload.h"
#include "kx/kxaux/dates.h"
#include "kx/platform/abi.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/wrappers.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

using Capture = std::int16_t(KX_STDCALL*)(std::int32_t, std::int32_t, char*, std::int32_t,
                                          std::int32_t, std::int32_t, std::int32_t);
using Cotepe = std::int16_t(KX_STDCALL*)(const char*, const char*, const char*, const char*,
                                         const char*, std::int32_t);

// Size of both capture buffers, and also the length passed to the maker's library, so the two
// cannot drift apart.
constexpr std::size_t kNameBuffer = 256;
constexpr std::size_t kLineMax = 255;
constexpr std::size_t kSerialAt = 18;
constexpr std::size_t kModelAt = 23;
// Offsets count from 0 within the E01 line. The date takes positions 127 to 134, so a usable
// record has at least 135 characters, well inside the cut at kLineMax.
constexpr std::size_t kDateAt = 127;
constexpr std::size_t kDateLength = 8;
// Reading stops once 16 MB (1 << 24 bytes) have been gathered, which bounds the memory used for a
// very large file.
constexpr std::uint32_t kFileMax = 1u << 24;

// Texts for the answers of the capture call. The generation call numbers its errors differently,
// so 2 or 3 means something else in generationText.
std::string captureText(int answer) {
  switch (answer) {
    case 1:
      return "Falha na abertura do arquivo de saída!";
    case 2:
      return "Falha na gravação!";
    case 3:
      return "Falha de de comunicação com o ECF (timeout)!";
    case 4:
      return "Falha na criação da instancia!";
    case 5:
      return "ECF off-line ou não detectado!";
    case -2:
      return "Executando em segundo plano!";
    case -1:
      return "Processo interrompido pela aplicação!";
    default:
      return "Erro na captura " + std::to_string(answer);
  }
}

std::string generationText(int answer) {
  switch (answer) {
    case 2:
      return "Data inválida!";
    case 3:
      return "Faixa inválida!";
    case 7:
      return "Falha na abertura do arquivo de origem!";
    case 10:
      return "Falha na abertura do arquivo de saída!";
    default:
      return "Erro na geração " + std::to_string(answer);
  }
}

// The text lines of a file (each cut at 255 characters); false when it
// cannot be read.
bool readLines(const std::string& path, std::vector<std::string>* lines) {
  KXHANDLE handle{};
  if (FileOpen(path.c_str(), RFOPEN_READ, &handle) != 0) return false;
  std::string all;
  char buffer[4096];
  std::uint32_t n;
  while ((n = FileRead(handle, buffer, sizeof buffer)) > 0 && all.size() < kFileMax) {
    all.append(buffer, n);
  }
  FileClose(handle);
  std::size_t start = 0;
  while (start < all.size()) {
    // A last line without a line feed is still taken, and a line feed at the very end adds no
    // empty line. An empty file gives true and no lines.
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineMax) line.resize(kLineMax);
    lines->push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// Packs a number from 0 to 35 into one character of the file name: 9 gives '9', 10 gives 'A' and
// 31 gives 'V'.
char digitChar(unsigned v) {
  return v < 10 ? static_cast<char>('0' + v) : static_cast<char>('A' + v - 10);
}

char modelLetter(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The blank after each name keeps the models apart: "ST100 " does not occur in "ST1000 ". A text
  // with none of the names gets 'A', the letter of the ST100.
  static const struct {
    const char* name;
    char letter;
  } kModels[] = {{"ST1000 ", 'B'}, {"ST100 ", 'A'},  {"ST2000 ", 'E'},
                 {"ST200 ", 'C'},  {"ST2500 ", 'F'}, {"ST120 ", 'D'}};
  for (const auto& m : kModels) {
    if (text.find(m.name) != std::string::npos) return m.letter;
  }
  return 'A';
}

}  // namespace

// Makes the file in four steps: capture both memories, generate the text file, find its E01
// record, rename. The printer's port is given up meanwhile and reopened at the end if it was open.
// On success record->Arquivo holds the final path.
std::int32_t St100::ArquivoNFP(FISCAL_ARQNFP* record) {
  if (record == nullptr) return DRVRET_PARAMETRO;
  // Read while the driver still has the port. Its reduction number serves as the default range
  // further down.
  if (!link_.readInfo("A4")) return DRVRET_ERRO;
  const std::uint32_t crz = NumberAt(link_.data(), 4, 4);
  // The maker's library opens the port itself: it must be free.
  const bool wasOpen = portOpen();
  const int tries = link_.tries();
  closePort();

  fiscalFileError_.clear();
  std::int32_t answer = 0;
  const auto fail = [this](const std::string& text) {
    fiscalFileError_ = text;
    // This code makes errorText return the text kept in fiscalFileError_ instead of looking in the
    // string table.
    link_.setLastCode(kCodeFiscalFile);
    logError("Erro NFP %s", text.c_str());
    return DRVRET_ERRO;
  };
  // A lambda, so that each early return still passes through the reopening of the port below.
  const auto make = [&]() -> std::int32_t {
    char range[32];
    if (record->Modo == 0) {
      // Modo 0 selects a day: 5 March 2024 becomes "05032024".
      std::snprintf(range, sizeof range, "%02u%02u%04u", record->Dia, record->Mes, record->Ano);
    } else {
      // Any other mode selects a reduction: the one asked for in mode 1 if it is not 0, otherwise
      // the one just read from the printer. Number 87 is written as "0087".
      const std::uint32_t reduction =
          record->Modo == 1 && record->Reducao != 0 ? record->Reducao : crz;
      std::snprintf(range, sizeof range, "%04lu", static_cast<unsigned long>(reduction));
    }
    char temp[260] = {};
    TempDir(temp, sizeof temp);
    const std::string folder = std::string(temp) + "rfd";
    if (FileExists(folder.c_str()) == 0) DirCreate(folder.c_str());

    fiscal::LIBHANDLE library = fiscal::LibLoad("swmfd.dll");
    if (library == nullptr) return fail("Módulo SWMFD.DLL do fabricante não encontrado!");
    auto capture =
        reinterpret_cast<Capture>(fiscal::LibGetProc(library, "SWEDA_CapturarDispositivo"));
    auto cotepe =
        reinterpret_cast<Cotepe>(fiscal::LibGetProc(library, "SWEDA_ArquivoEletronicoCOTEPE"));
    if (capture == nullptr || cotepe == nullptr) {
      fiscal::LibFree(library);
      return fail("Módulo do fabricante desatualizado ou inválido!");
    }
    std::string error;
    char memory[kNameBuffer] = {};
    char mfd[kNameBuffer] = {};
    logTrace("Capturando MF...");
    answer = capture(2, 0x4400, memory, kNameBuffer, 15000, 0, 0);
    if (answer != 0) {
      error = captureText(answer);
    } else {
      logTrace("Capturando MFD...");
      // The second capture runs just after a good first one. An error at either step leaves error
      // filled, and the steps below are skipped.
      answer = capture(1, 0x4400, mfd, kNameBuffer, 15000, 0, 0);
      if (answer != 0) error = captureText(answer);
    }
    // The library fills these buffers, so the last byte is set here to guarantee an end for their
    // use as C strings.
    memory[kNameBuffer - 1] = '\0';
    mfd[kNameBuffer - 1] = '\0';
    if (error.empty()) {
      std::snprintf(record->Arquivo, sizeof record->Arquivo, "%s\\%s", folder.c_str(),
                    "SWAFINAL.TXT");
      logTrace("Gerando COTEPE em %s (%s a %s)...", record->Arquivo, range, range);
      // The same range is given as start and end, so the file covers a single day or a single
      // reduction. The MFD capture goes first and the fiscal memory second.
      answer = cotepe(mfd, memory, record->Arquivo, range, range, 512);
      if (answer != 0) error = generationText(answer);
    }
    if (error.empty()) {
      std::vector<std::string> lines;
      const std::string generated = record->Arquivo;
      // The result needs no test: an unreadable file yields no lines and ends in the missing E01
      // error.
      readLines(generated, &lines);
      const std::string* e01 = nullptr;
      for (const std::string& line : lines) {
        if (line.rfind("E01", 0) == 0) {
          e01 = &line;
          break;
        }
      }
      // A record too short for its fields names nothing: the file keeps
      // the name the library gave it.
      if (e01 == nullptr || e01->size() < kDateAt + kDateLength) {
        error = "Registro E01 não encontrado no arquivo gerado!";
      } else {
        logTrace("E01: [%s]", e01->c_str());
        const unsigned long serial = NumberAt(*e01, kSerialAt, 5);
        REGTEMPO when{};
        KXAUX_AsciiParaTempo(&when, e01->substr(kDateAt, kDateLength).c_str());
        char name[32];
        // The name is SW, model letter, five-digit serial, then day, month and year as one
        // character each. An ST100 with serial 123 on 5 March 2024 gives "SWA00123.53O", 24 being
        // 'O'.
        std::snprintf(name, sizeof name, "SW%c%05lu.%c%c%c", modelLetter(e01->substr(kModelAt)),
                      serial % 100000, digitChar(when.date.day), digitChar(when.date.month),
                      digitChar(when.date.year % 100));
        const std::string target = folder + "\\" + name;
        logTrace("Renomeando arquivo de %s para %s...", generated.c_str(), target.c_str());
        // One step: a failed rename leaves the earlier file and the new one.
        if (!kx::platform::replaceFile(generated.c_str(), target.c_str())) {
          error = "Falha ao renomear arquivo final!";
        } else {
          // Updated after the rename has succeeded, so on a failure the record still names the
          // file where it lies.
          std::snprintf(record->Arquivo, sizeof record->Arquivo, "%s", target.c_str());
        }
      }
    }
    fiscal::LibFree(library);
    logTrace("Resultado NF Paulista SWEDA: %d", static_cast<int>(answer));
    return error.empty() ? 0 : fail(error);
  };
  const std::int32_t result = make();

  // The host's opening stays as it was: its count, operator, options and
  // tries.
  if (wasOpen) {
    // Reopening talks to the printer and can change the last code. It is saved and put back so
    // that errorText still reports the outcome of this file.
    const std::uint16_t code = link_.lastCode();
    // A failed reopening is logged and does not alter the result, since the file itself may have
    // been made.
    if (openDevice(nullptr, fiscal::OpenPurpose::kReopen) != 0) {
      logError("Impressora nao reaberta apos o arquivo NFP (%s)", portSettings().c_str());
    }
    link_.setTries(tries);
    link_.setLastCode(code);
  }
  return result;
}

}  // namespace kx::ecfst100
