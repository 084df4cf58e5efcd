// DrvFISCAL_ExecutaFiscal: the fiscal helper program, run through param.txt
// with the serial port handed to it meanwhile. The file carries a private
// key: it is readable by the owner only and emptied once the answer is read,
// whatever happened to the program.
#include <cstring>

#include "kx/kxaux/profile.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/process.h"
#include "mp2550_driver.h"
#include "param_file.h"

namespace kx::ecfmp2550 {
namespace {

namespace kp = kx::platform;

// True means that every byte was written and flushed. On false the file may exist with part of the
// text in it, so the caller has to empty it.
bool WriteWhole(const std::string& path, const std::string& text) {
  const kp::FileHandle f =
      kp::openFile(path.c_str(), kp::kAccessWrite, kp::kShareNone, kp::Disposition::kCreateAlways);
  if (f == kp::kInvalidFile) return false;
  // Access is narrowed while the file is still empty, so no key byte is written before the
  // restriction has been asked for.
  kp::restrictToOwner(path.c_str());
  std::uint32_t done = 0;
  const bool ok = kp::writeFile(f, text.data(), static_cast<std::uint32_t>(text.size()), &done) &&
                  done == text.size() && kp::flushFile(f);
  kp::closeFile(f);
  return ok;
}

// A file that cannot be opened gives the same empty text as an empty one. The size is tested
// before each read, so the result can pass 64 KiB by less than one buffer.
std::string ReadWhole(const std::string& path) {
  const kp::FileHandle f =
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting);
  if (f == kp::kInvalidFile) return {};
  std::string text;
  char buffer[1024];
  std::uint32_t done = 0;
  while (text.size() < 64 * 1024 && kp::readFile(f, buffer, sizeof buffer, &done) && done > 0) {
    text.append(buffer, done);
  }
  kp::closeFile(f);
  return text;
}

// No key may stay behind in the file.
void Empty(const std::string& path) {
  // Truncating only an existing file means that no new one is created when the path is absent.
  const kp::FileHandle f = kp::openFile(path.c_str(), kp::kAccessWrite, kp::kShareNone,
                                        kp::Disposition::kTruncateExisting);
  if (f != kp::kInvalidFile) {
    kp::flushFile(f);
    kp::closeFile(f);
  }
}

// Text that is too long is cut so that a terminating zero always fits, and the rest of the field
// is zeroed: ten characters into a field of 8 leave seven and one zero. The size must be at least
// 1, or size - 1 wraps round.
void PutField(char* field, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

}  // namespace

std::int32_t Mp2550::ExecutaFiscal(FISCAL_EXECUTAFISCAL* host) {
  if (host == nullptr) return refuse("ExecutaFiscal sem registro");
  FISCAL_EXECUTAFISCAL record;
  // The work goes on from this copy. The host's own record is written only at the end, with the
  // answer's fields.
  std::memcpy(&record, host, sizeof record);
  if (record.Funcao == 7) {
    const HelperKeys keys = ReadHelperKeys(record);
    // All three keys are checked before the first one is stored, so a refused call leaves the
    // earlier set whole. Function 7 ends here without running the program; later calls put the
    // stored keys into param.txt.
    for (const std::string* s : {&keys.publicExponent, &keys.privateExponent, &keys.modulus}) {
      if (s->find_first_of("\r\n") != std::string::npos) {
        return refuse("ExecutaFiscal: chave com quebra de linha");
      }
    }
    publicExponent_ = keys.publicExponent;
    privateExponent_ = keys.privateExponent;
    modulus_ = keys.modulus;
    return 0;
  }

  char folder[256] = {};
  KXAUX_GetPath(PATH_PROGRAM, folder);
  const std::string paramPath = std::string(folder) + kParamFile;
  const std::string commandLine = HelperCommandLine(folder, paramPath);
  // Tested before param.txt is written, so this refusal leaves no file to empty.
  if (commandLine.size() > kCommandLineLimit) {
    return refuse("ExecutaFiscal: linha de comando longa demais");
  }
  const auto text = ParamText(record, {publicExponent_, privateExponent_, modulus_});
  if (!text) return refuse("ExecutaFiscal: texto com quebra de linha");
  if (!WriteWhole(paramPath, *text)) {
    Empty(paramPath);
    logError("Nao conseguiu criar %s", paramPath.c_str());
    return DRVRET_ERRO;
  }

  // The program has the port while it runs.
  const bool wasOpen = portOpen();
  // wasOpen has to be read before this call, since it decides whether the port is taken back
  // afterwards.
  closePort();
  std::int32_t result = 0;
  kp::Process program = kp::startProcess(commandLine.c_str());
  if (!program.valid()) {
    logTrace("Falha na execucao de %s", commandLine.c_str());
    logError("Falha na execucao de %s", commandLine.c_str());
    result = DRVRET_ERRO;
  } else {
    // There is no time limit: the host's call blocks until the program ends, and only then is its
    // answer read from the same file.
    program.wait(kp::kWaitForever);
    const HelperAnswer answer = ParseHelperAnswer(ReadWhole(paramPath));
    if (!answer.answered) {
      logError("%s terminou sem resposta", kHelperProgram);
      setLastError(DRVRET_ERRO, "Sem resposta de kxfiscal.exe");
      result = DRVRET_ERRO;
    } else if (answer.ok) {
      PutField(host->NomeArqGerado, sizeof host->NomeArqGerado, answer.generated);
      // The generated file name is filled in for every successful function, the return text only
      // for function 6.
      if (record.Funcao == 6) PutField(host->Retorno, sizeof host->Retorno, answer.returnText);
    } else {
      logError("Erro na execucao: %s", answer.error.c_str());
      setLastError(DRVRET_ERRO, answer.error);
      result = DRVRET_ERRO;
    }
  }
  // This stands before the port is reopened because a failed reopening returns early and would
  // otherwise leave the keys in the file.
  Empty(paramPath);

  if (wasOpen) {
    // Losing the port outranks the program's own result, even a good one, because no further
    // command could reach the printer.
    if (reopenPort(1024, 1024) < 0) {
      setLastError(DRVRET_SEMRECURSO);
      return DRVRET_SEMRECURSO;
    }
    link_.attach(port());
  }
  return result;
}

}  // namespace kx::ecfmp2550
