// REGFIXO: comparing the working copy with the second folder's file, taking
// a fresh copy, and reporting the header date and time.
#include <cstring>

#include "ascii_case.h"
#include "kx/data/regfixo.h"
#include "kx/platform/fs.h"
#include "second_folder.h"
#include "table_shape.h"

namespace kx::data {
namespace {

constexpr int kHeaderRead = 254;

// Copies `width` header characters with trailing blanks cut.
void headerText(const char* from, int width, char* out) {
  int n = width;
  while (n > 0 && (from[n - 1] == ' ' || from[n - 1] == '\0')) --n;
  std::memcpy(out, from, static_cast<std::size_t>(n));
  out[n] = '\0';
}

// The fresh copy waits under this name beside the working copy until it has
// been checked.
std::string freshName(const std::string& working) { return working + ".kxn"; }

}  // namespace

bool REGFIXO::readHeaderOf(const std::string& path, char* date, char* time) const {
  char header[kHeaderRead + 1] = {};
  const int got = readFileStart(path.c_str(), header, kHeaderRead);
  if (got < kMinHeader) return false;
  headerText(header + 16, 8, date);
  headerText(header + 24, 6, time);
  return true;
}

bool REGFIXO::DataHora(const char* folder, REGDATAARQUIVO* out) {
  if (headerDate_[0] == '\0' && headerTime_[0] == '\0') {
    const std::string path = std::string(folder != nullptr ? folder : "") + layout_.fileName;
    if (!readHeaderOf(path, headerDate_, headerTime_)) return false;
  }
  if (out != nullptr) {
    std::memcpy(out->Data, headerDate_, sizeof out->Data);
    std::memcpy(out->Hora, headerTime_, sizeof out->Hora);
  }
  return true;
}

bool REGFIXO::Diferente(const char* folderA, const char* folderB) {
  char dateA[9], timeA[7], dateB[9], timeB[7];
  const std::string name = layout_.fileName;
  if (!readHeaderOf(std::string(folderA != nullptr ? folderA : "") + name, dateA, timeA)) {
    return true;
  }
  if (!readHeaderOf(std::string(folderB != nullptr ? folderB : "") + name, dateB, timeB)) {
    return false;
  }
  return !equalIgnoringCase(dateA, dateB) || !equalIgnoringCase(timeA, timeB);
}

bool REGFIXO::checkCopy(const std::string& path, const char* folder) {
  KXHANDLE handle = 0;
  if (FileOpen(path.c_str(), RFOPEN_READ, &handle) != 0 || handle == 0) return false;
  const ShapeReport report = measureTable(handle, tag_);
  FileClose(handle);
  ShapeResult result = report.result;
  if (result == ShapeResult::kOk && report.partialLine) result = ShapeResult::kTruncated;
  switch (result) {
    case ShapeResult::kOk:
      return true;
    case ShapeResult::kBadFormat:
      env_.lastError = kTableBadFormat;
      break;
    case ShapeResult::kTruncated:
      env_.lastError = kTableTruncated;
      traceTruncated(report.shape);
      env_.traceLine("Copia recusada: %s (dir=%s)", layout_.fileName, folder);
      break;
    default:
      break;
  }
  return false;
}

bool REGFIXO::Atualiza(const char* first, const char* second) {
  env_.lastError = kTableNoError;
  const char* firstFolder = first != nullptr ? first : "";
  const char* secondFolder = second != nullptr ? second : "";
  if (equalIgnoringCase(firstFolder, secondFolder)) return true;
  const std::string source = std::string(secondFolder) + layout_.fileName;
  char date[9], time[7];
  if (!readHeaderOf(source, date, time)) return false;

  // The working copy stays in use until a whole, valid copy is ready.
  const std::string working = std::string(firstFolder) + layout_.fileName;
  const std::string fresh = freshName(working);
  if (!copyFile(source.c_str(), fresh.c_str())) {
    FileDelete(fresh.c_str());
    return false;
  }
  if (!checkCopy(fresh, secondFolder)) {
    FileDelete(fresh.c_str());
    return false;
  }
  const bool wasOpen = isOpen();
  Fecha();
  forgetHeaderDate();
  const bool replaced = kx::platform::replaceFile(fresh.c_str(), working.c_str());
  if (!replaced) FileDelete(fresh.c_str());
  if (!wasOpen) return replaced;
  const bool reopened = Abre(firstFolder, secondFolder, RFOPEN_READ);
  return replaced && reopened;
}

}  // namespace kx::data
