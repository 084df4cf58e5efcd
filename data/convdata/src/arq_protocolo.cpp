/*
 * Exchanges a request and its answer with another program as files in two store folders. The
 * folders are set first; then startRequest clears away what the last exchange left, send copies
 * the request into the send folder, and waitForAnswer polls the receive folder until the answer
 * has settled. Sending and receiving share one local temporary file, so an object carries a single
 * exchange at a time. Failures return false and leave their text in lastError_.
 */
#include "arq_protocolo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "exchange_files.h"
#include "kx/kxaux/logs.h"
#include "kx/platform/clock.h"
#include "kx/platform/fs.h"
#include "kx/storeaccess/store.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::data {
namespace {

namespace kp = kx::platform;

// Longest full path the folder setters accept, its NUL not counted.
constexpr std::size_t kPathMax = 127;
// An answer is taken only after two looks find the same size, so this is also about the least
// delay between first seeing it and taking it.
constexpr std::uint32_t kPollMs = 500;
constexpr std::size_t kMaxAnswer = 1u << 20;

// The folder with its backslash, completed by the store layer and cut after
// its last backslash; empty when it does not fit.
std::string normalizedFolder(const char* folder) {
  char path[260] = {};
  std::snprintf(path, sizeof path, "%s", folder != nullptr ? folder : "");
  const std::size_t n = std::strlen(path);
  // Without the backslash the cut below would drop the last folder: "C:\a\b" would end as "C:\a\".
  if (n > 0 && path[n - 1] != '\\' && n + 1 < sizeof path) std::strcat(path, "\\");
  StoreFullPath(path);
  std::string text = path;
  const auto slash = text.find_last_of('\\');
  if (slash != std::string::npos) text.resize(slash + 1);
  return text;
}

}  // namespace

ARQ_PROTOCOLO::ARQ_PROTOCOLO(bool trace, std::function<void(std::uint32_t)> pause)
    : trace_(trace), pause_(std::move(pause)) {}

ARQ_PROTOCOLO::~ARQ_PROTOCOLO() { close(); }

// Lines longer than 1023 characters are cut by vsnprintf.
void ARQ_PROTOCOLO::traceLine(const char* format, ...) const {
  if (!trace_) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KXAUX_PrintTrace("convdata", text);
}

// Returns false so that a caller can fail and report in one statement. The kept text is limited to
// 127 characters.
bool ARQ_PROTOCOLO::failWith(const char* text) {
  lastError_ = std::string(text).substr(0, 127);
  traceLine("ArqProto Erro: %s", text);
  return false;
}

bool ARQ_PROTOCOLO::setSendFolder(const char* folder, const char* name) {
  sendFolder_ = normalizedFolder(folder);
  sendName_ = name != nullptr ? name : "x.txt";
  // Whichever setter runs first makes the temporary name; the other finds it set and shares it.
  if (localFile_.empty()) kp::tempFileName(kp::tempPath().c_str(), "kxdv", &localFile_);
  // A longer path would be cut and name another folder: refuse it whole.
  return !sendFolder_.empty() && sendPath().size() <= kPathMax;
}

bool ARQ_PROTOCOLO::setReceiveFolder(const char* folder, const char* name) {
  receiveFolder_ = normalizedFolder(folder);
  receiveName_ = name != nullptr ? name : "x.txt";
  if (localFile_.empty()) kp::tempFileName(kp::tempPath().c_str(), "kxdv", &localFile_);
  return !receiveFolder_.empty() && receivePath().size() <= kPathMax;
}

// Removes the temporary file but keeps its name and the folders, so the object can start another
// exchange.
void ARQ_PROTOCOLO::close() {
  if (!localFile_.empty()) removeFile(localFile_);
  lastError_.clear();
  requestOpen_ = false;
}

bool ARQ_PROTOCOLO::startRequest() {
  close();
  // Asks the location afresh: a server that dropped the last exchange is
  // connected again here, not found broken by the copy.
  if (StoreConnect(sendFolder_.c_str()) == 0) return failWith("Diretório de dados inacessível");
  // An old answer that cannot be deleted stops the request, because waitForAnswer would take it
  // for the new one.
  if (StoreExists(receivePath().c_str()) != 0 && StoreDelete(receivePath().c_str()) == 0) {
    return failWith("Falha na inicialização de dados do servidor!");
  }
  if (StoreExists(sendPath().c_str()) != 0) StoreDelete(sendPath().c_str());
  if (!removeFile(localFile_)) return failWith("Arquivo temporario nao pode ser removido");
  requestOpen_ = true;
  return true;
}

bool ARQ_PROTOCOLO::send(const std::string& request) {
  if (StoreIsConnected(sendFolder_.c_str()) == 0) return failWith("Diretório de dados inacessível");
  if (trace_) {
    traceLine("Vai Enviar");
    for (const std::string& line : splitLines(request, 4096, 1000)) {
      traceLine("[%s]", line.c_str());
    }
    traceLine("%s", std::string(40, '-').c_str());
  }
  requestOpen_ = false;
  if (!writeWhole(localFile_, request)) return failWith("Falha na criacao do arquivo temporario");
  // The store copy puts the target in place only when it is whole.
  const bool copied = StoreCopy(localFile_.c_str(), sendPath().c_str()) != 0;
  // Removed whether or not the copy worked. The name stays in use: waitForAnswer copies the answer
  // to it.
  removeFile(localFile_);
  if (!copied) {
    traceLine("Falha na cópia de %s para %s", localFile_.c_str(), sendPath().c_str());
    return failWith("Falha no envio do comando!");
  }
  return true;
}

bool ARQ_PROTOCOLO::waitForAnswer(std::uint32_t timeOut, bool deleteAnswer, std::string* answer) {
  const std::string path = receivePath();
  traceLine("Aguardando %s", path.c_str());
  // The sum may wrap round the 32-bit tick counter, so the deadline is compared through tickDiff
  // and not directly.
  const std::uint32_t deadline = kp::tickCount() + timeOut;
  // No size seen yet, so the first look can never count as stable.
  std::int64_t lastSize = -1;
  for (;;) {
    if (StoreExists(path.c_str()) != 0) {
      // Taken only once its writer is done: it opens denying writers, and
      // its size held since the last poll (all a store server can tell).
      std::int32_t handle = 0;
      const std::int32_t opened = StoreOpen(path.c_str(), RFOPEN_READ | RFOPEN_DENYWRITE, &handle);
      std::int64_t size = -1;
      if (opened >= 0) {
        size = StoreSize(handle);
        StoreClose(handle);
      }
      // Sizes of 100, 250 and 250 on three looks take the answer at the third. A look that cannot
      // open the file gives -1 and starts the comparison over.
      const bool stable = size >= 0 && size == lastSize;
      lastSize = size;
      if (stable) {
        // A failed copy does not end the wait; the next look tries again until the deadline.
        if (StoreCopy(path.c_str(), localFile_.c_str()) == 0) {
          failWith("Falha na cópia da resposta");
        } else {
          if (deleteAnswer) StoreDelete(path.c_str());
          if (readWhole(localFile_, kMaxAnswer, answer)) {
            traceLine("Recebeu");
            return true;
          }
          failWith("Falha no acesso ao arquivo temporário");
        }
      }
    } else {
      // The file is not there, so a size seen earlier no longer counts. That alone is no error,
      // but a lost connection ends the wait at once.
      lastSize = -1;
      if (StoreIsConnected(receiveFolder_.c_str()) == 0) {
        return failWith("Diretório de recepção inacessível");
      }
    }
    // Tested after the look, so even a timeOut of 0 looks once.
    if (kp::tickDiff(kp::tickCount(), deadline) >= 0) break;
    pause_(kPollMs);
  }
  return failWith("Timeout na resposta do servidor");
}

}  // namespace kx::data
