#include "log_object.h"

#include <cstring>

#include "day_dates.h"
#include "day_file_io.h"
#include "error_line.h"
#include "kx/oplog/record_fields.h"
#include "store_calls.h"
#include "validation.h"

namespace kx::oplog {
namespace {

// Copies a front-end text, refusing one longer than `limit` characters.
bool copyFolderText(const char* text, std::size_t limit, char* out, std::size_t room) {
  if (text == nullptr) {
    out[0] = '\0';
    return true;
  }
  // Never read past the limit: the text may be longer than anything kept.
  std::size_t n = 0;
  while (n <= limit && text[n] != '\0') ++n;
  if (n > limit || n >= room) return false;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return true;
}

const std::uint8_t* dateBytesOf(const ABRELOG& block) {
  return reinterpret_cast<const std::uint8_t*>(&block) + offsetof(ABRELOG, Year);
}

// The full form of `path` with a trailing backslash, in place (kPathRoom
// bytes): through the store, else as given with a backslash added.
bool makeFull(char* path) {
  if (std::strlen(path) < store::kPathRoom && store::fullPath(path)) return true;
  const std::size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == '\\') return true;
  return StrPrintfN(path + n, kPathRoom - n, "\\") >= 0;
}

}  // namespace

LogObject::~LogObject() { closeDayFile(); }

REGDATA LogObject::effectiveDate() const { return workingDate_.year == 0 ? today() : workingDate_; }

bool LogObject::dayFilePath(const REGDATA& date, char* path) const {
  return StrPrintfN(path, kPathRoom, "%s%02u%02u%02u00%s", registerFolder_,
                    static_cast<unsigned>(date.year % 100), static_cast<unsigned>(date.month),
                    static_cast<unsigned>(date.day), extension_) >= 0;
}

void LogObject::closeDayFile() {
  if (dayFile_ != 0) FileClose(dayFile_);
  dayFile_ = 0;
}

bool LogObject::formRegisterFolder() {
  if (register_ == 0) {
    std::strcpy(registerName_, "falteiro");
  } else {
    StrPrintfN(registerName_, sizeof registerName_, "caixa%03u", register_);
  }
  if (mirror_) registerName_[0] = '$';

  char folder[kPathRoom];
  if (StrPrintfN(folder, sizeof folder, "%s", logFolder_) < 0 || !makeFull(folder)) return false;
  if (StrPrintfN(registerFolder_, sizeof registerFolder_, "%s%s", folder, registerName_) < 0) {
    return false;
  }
  // A folder that cannot be made shows at the first record, which cannot
  // open its day file.
  if (!store::exists(registerFolder_)) store::makeDir(registerFolder_);
  if (!makeFull(registerFolder_)) return false;
  // Every name built from it must fit a path: the longest is a day file's.
  char probe[kPathRoom];
  return dayFilePath(REGDATA{2000, 12, 31}, probe);
}

std::int32_t LogObject::open(const ABRELOG& block) {
  closeDayFile();
  register_ = block.Register;
  secondNumber_ = block.SecondNumber;
  context_ = block.Context;
  lastTransferred_ = REGDATA{};
  workingDate_ = format_.workingDate(dateBytesOf(block));
  dayFileDate_ = effectiveDate();
  transferLimit_ = dayFileDate_;

  const std::size_t limit = format_.folderTextLimit();
  if (!copyFolderText(block.LogFolder, limit, logFolder_, sizeof logFolder_) ||
      !copyFolderText(block.TransferFolder, limit, transferFolder_, sizeof transferFolder_)) {
    return kResultBadParameter;
  }
  store::selectContext(context_);
  extension_ = register_ == 0 ? ".fal" : ".log";
  secondFolderMade_ = false;
  transferDone_ = false;
  tailChecked_ = false;
  if (!formRegisterFolder()) return kResultBadParameter;

  repairExistingDayFile();
  validatedOffset_ = 0;
  if (format_.validates() && !checkDayFile().valid) return kResultFailed;
  return kResultOk;
}

void LogObject::repairExistingDayFile() {
  char path[kPathRoom];
  if (!dayFilePath(dayFileDate_, path)) return;
  KXHANDLE file = 0;
  if (FileOpen(path, RFOPEN_READ | RFOPEN_WRITE, &file) != 0) return;
  tailChecked_ = dropTornTail(file);
  FileClose(file);
}

void LogObject::close() {
  closeDayFile();
  logFolder_[0] = transferFolder_[0] = '\0';
  context_ = nullptr;
}

ValidationResult LogObject::checkDayFile() {
  char path[kPathRoom];
  if (!dayFilePath(dayFileDate_, path)) return ValidationResult{};
  const ValidationResult result = validateDayFile(path, validatedOffset_);
  if (result.valid) {
    validatedOffset_ = result.checkedUpTo;
  } else {
    logInvalidRecord(format_.tag(), dayFileDate_, result.badPosition);
  }
  return result;
}

std::int32_t LogObject::record(REGLOG& rec) {
  transferDone_ = false;
  KXAUX_HoraAtual(&lastRecordTime_);

  const REGDATA date = effectiveDate();
  if (!sameDate(date, dayFileDate_)) {
    transferLimit_ = dayFileDate_;
    closeDayFile();
  }
  if (dayFile_ == 0) {
    char path[kPathRoom];
    if (!dayFilePath(date, path) || (dayFile_ = openDayFile(path)) == 0) {
      return LOG_ERRO_ABERTURA;
    }
    if (!sameDate(date, dayFileDate_)) {
      // Another day's file: nothing of it has been checked yet.
      tailChecked_ = false;
      validatedOffset_ = 0;
    }
    dayFileDate_ = date;
  }
  if (!tailChecked_) tailChecked_ = dropTornTail(dayFile_);

  const std::int32_t size = FileSize(dayFile_);
  if (size < 0) return kResultFailed;
  const REGDATA now = today();
  setRecordInt(rec, offsetof(REGLOG, Position), size);
  setRecordInt(rec, offsetof(REGLOG, Register), static_cast<std::int32_t>(register_));
  setRecordInt(rec, offsetof(REGLOG, SecondNumber), static_cast<std::int32_t>(secondNumber_));
  setRecordInt(rec, offsetof(REGLOG, Day), now.day);
  setRecordInt(rec, offsetof(REGLOG, Month), now.month);
  setRecordInt(rec, offsetof(REGLOG, Year), now.year % 100);
  setRecordInt(rec, offsetof(REGLOG, Hour), lastRecordTime_.hour);
  setRecordInt(rec, offsetof(REGLOG, Minute), lastRecordTime_.minute);
  setRecordInt(rec, offsetof(REGLOG, Second), lastRecordTime_.second);

  lines_.size = 0;
  switch (format_.format(rec, static_cast<std::uint32_t>(size), lines_)) {
    case FormatResult::kNoLine:
      return kResultOk;
    case FormatResult::kFailed:
      return kResultFailed;
    case FormatResult::kWritten:
      break;
  }
  if (!appendAtEnd(dayFile_, lines_.bytes, lines_.size)) {
    validatedOffset_ = 0;
    tailChecked_ = false;
    return kResultFailed;
  }
  return kResultOk;
}

std::int32_t LogObject::flush() {
  if (dayFile_ != 0) FileFlush(dayFile_);
  if (!format_.validates()) return kResultOk;
  return checkDayFile().valid ? kResultOk : kResultFailed;
}

std::int32_t LogObject::validateAll() {
  if (!format_.validates()) return kResultOk;
  validatedOffset_ = 0;
  const ValidationResult result = checkDayFile();
  if (!result.valid) return kResultFailed;
  return result.sawOpening ? 1 : 0;
}

std::int32_t LogObject::status(ESTADOLOG& status) const {
  status.Register = register_;
  status.SecondNumber = secondNumber_;
  status.LastTransferred = lastTransferred_;
  status.Limit = transferLimit_;
  status.Time = lastRecordTime_;
  return kResultOk;
}

std::int32_t LogObject::changeDate(const ABRELOG& block) {
  closeDayFile();
  workingDate_ = format_.workingDate(dateBytesOf(block));
  return kResultOk;
}

std::int32_t LogObject::handle(std::uint32_t message, DRVPARAM p1) {
  void* block = reinterpret_cast<void*>(p1);
  const bool needsBlock = message == DrvLOG_Grava || message == DrvLOG_Transfere ||
                          message == DrvLOG_Apaga || message == DrvLOG_Estado ||
                          message == DrvLOG_AlteraData;
  if (needsBlock && block == nullptr) return kResultBadParameter;
  switch (message) {
    case DrvLOG_Grava:
      return record(*static_cast<REGLOG*>(block));
    case DrvLOG_Transfere:
      return transfer(*static_cast<ESTADOLOG*>(block));
    case DrvLOG_Apaga:
      return purge(*static_cast<const ESTADOLOG*>(block));
    case DrvLOG_Flush:
      return flush();
    case DrvLOG_Estado:
      return status(*static_cast<ESTADOLOG*>(block));
    case DrvLOG_AlteraData:
      return changeDate(*static_cast<const ABRELOG*>(block));
    case DrvLOG_Valida:
      return validateAll();
    default:
      return kResultOk;
  }
}

}  // namespace kx::oplog
